// A component the page mounts by name: <reactor src="clock.js" type="Clock">.
class Clock extends Element {
  render(props) {
    const now = new Date();
    const time = [now.getHours(), now.getMinutes(), now.getSeconds()]
      .map(n => String(n).padStart(2, "0")).join(":");
    return <div class="clock-face">{props.label + " "}<b>{time}</b></div>;
  }
}
globalThis.Clock = Clock;
