// A to-do list that survives restarts: the items live in a storage file in
// the user's data folder, the list on screen is rendered from them by a
// component that reads a signal, and every change is committed at once.
import { open } from "@storage";
import * as env from "@env";
import * as sys from "@sys";

// A fresh account may not have its data folder yet.
function makeFolder(path) {
  if (!path || sys.fs.statSync(path)) return;
  makeFolder(path.substring(0, path.lastIndexOf("/")));
  sys.fs.mkdirSync(path);
}
makeFolder(env.path("appdata"));

const store = open(env.path("appdata", "ostrel-todo.db"));
if (!store.root) store.root = { items: [] };
const items = store.root.items;

// Bumped after every change: the component below reads it, so it renders again.
const changed = Reactor.signal(0);

function save() {
  store.commit();
  changed.value = changed.peek() + 1;
}

export function add(text) {
  text = text.trim();
  if (!text) return;
  items.push({ text, done: false });
  save();
}

export function toggle(i) { items[i].done = !items[i].done; save(); }
export function remove(i) { items.splice(i, 1); save(); }

function TodoList() {
  changed.value;
  const left = items.filter(item => !item.done).length;
  return <div>
    <ul>
      {items.map((item, i) =>
        <li class={item.done ? "done" : ""}>
          <input type="checkbox" checked={item.done} onclick={() => toggle(i)} />
          <span>{item.text}</span>
          <button onclick={() => remove(i)}>Remove</button>
        </li>)}
    </ul>
    <p class="summary">{left} of {items.length} left</p>
  </div>;
}

document.$("#list").content(<TodoList />);

const what = document.$("#what");
function addTyped() {
  add(what.value);
  what.value = "";
}
document.$("#add").on("click", addTyped);
what.on("keydown", e => { if (e.code == "Enter") addTyped(); });
