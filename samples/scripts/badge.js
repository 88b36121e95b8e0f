// The class that badge.css gives the status line: its element becomes an
// instance when the style applies, and componentDidMount runs then.
export class Badge extends Element {
  componentDidMount(byStyle) {
    console.log("prototype: " + this.id + " became a Badge" + (byStyle ? " from its style" : ""));
  }
}
