// Asks before changes that are not saved are dropped: a question box
// "Discard changes?" whose Yes drops them. The editing samples (files,
// plaintext, richtext) share it.
const win = Window.this;

// True when there is nothing to lose, or the user agreed to lose it.
export function mayDiscard(changed) {
  if (!changed) return true;
  const answer = win.modal(<question caption="Discard changes?">{"The text has changes that are not saved.\nDiscard them?"}</question>);
  return answer == "yes";
}

// Closing the window, or leaving the page for another, asks first (a
// declined close keeps it); `changed` tells whether there are changes.
export function askBeforeClosing(changed) {
  document.on("closerequest", (evt) => {
    if (!mayDiscard(changed())) evt.preventDefault();
  });
}
