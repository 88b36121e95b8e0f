// Renders cards of fruit with a function component (Amount) and a class
// component (Card), then appends a summary built from JSX.
const fruit = [
  { name: "Apples", kind: "pome", amount: 12 },
  { name: "Bananas", kind: "berry", amount: 7 },
  { name: "Cherries", kind: "drupe", amount: 30 },
];

// A function component: props in, a virtual node out.
function Amount(props) {
  const many = props.value >= 10;
  return <span class={Reactor.classes("amount", { many })}>{props.value}</span>;
}

// A class component: its instance becomes the host element, so `this` in
// its methods is the element in the document.
class Card extends Element {
  render(props) {
    return <div class="card">
      <h3>{props.item.name}</h3>
      <p>A {props.item.kind}: <Amount value={props.item.amount} /></p>
    </div>;
  }
  componentDidMount() {
    console.log("mounted", this.id);
  }
}

const cards = document.querySelector("#cards");
cards.content(fruit.map(f => <Card id={"card-" + f.name.toLowerCase()} class={f.kind} item={f} />));

const total = fruit.reduce((sum, f) => sum + f.amount, 0);
cards.append(<p id="summary">{fruit.length} kinds, <b>{total}</b> pieces in all.</p>);
