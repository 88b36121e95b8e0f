// The list of what a web page may have (powers.h), and the building of a
// realm from it. In short, a document of lower trust than this machine has:
// its own document, nodes, controls and events; timers; drawing; requests
// under the origin rule and WebSockets; addresses, text and value
// computation; windows of its own trust, opened on the user's gesture;
// clipboard writes; and the window it lives in, which it changes only as the
// window's own document. It has no file, process, system, socket or
// environment module, no debugger, no storage, no clipboard reading, no
// native library and no module resolver, no host's or shell's global, and no
// control member that saves to a file. Desktop-wide input is the local
// application's: no hot keys, no key state, no global events (the
// application's broadcasts). It reads neither its window's caption nor the
// list of the application's windows, and sets no window's caption, state,
// place on top or frame.
#include "engine/xdomjs/runtime/powers.h"
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"

namespace qjs {

const char* const refusal_window = "a document of lower trust cannot change the window";
// Speaks of trust, as the reason R_DOM does when it says that a node of a document of higher trust
// refuses. No row of the table carries this text or the four after it: the table's fifth column
// holds W or REPLACE, or is left out.
const char* const refusal_node = "the node belongs to a document of higher trust";
// Kept apart from refusal_node because trust and origin are two different comparisons: two
// documents may stand at the same trust and still differ in origin, and the wording tells the
// script which of the two went against it.
const char* const refusal_origin = "the node belongs to a document of another origin";
// Names the runtime as the thing refused, where refusal_window names the window. A script that
// meets one of these errors learns from the noun what it tried to change, so the two texts should
// not be merged.
const char* const refusal_runtime = "a document of lower trust cannot change the runtime";
// The limit is the frame, not the focus itself: the wording leaves moves of the focus inside the
// frame open. The table agrees with that, since it lists `Element.prototype focus` under the `own`
// rule instead of leaving it out.
const char* const refusal_focus = "a document of lower trust moves the focus only within its frame";
// Like refusal_focus this draws the line at the frame. It goes with the table's popup rows, where
// popup, popupAt and popupFor of Element.prototype stay listed as `own`: showing something is a
// listed power, showing it beyond the frame is what this text turns down.
const char* const refusal_outside = "a document of lower trust shows nothing outside its frame";

namespace {

// Short names that keep a table row on one line. Note that read_only stands for power_rule::read.
// The pruning further down looks at the rule for `read` alone, where it takes a setter away; for
// `allowed` and `own` it merely keeps the member, so the difference between those two has to be
// made by whoever asks listed_power or powers() for the row.
constexpr power_rule allowed = power_rule::allowed, own = power_rule::own, read_only = power_rule::read;
// What a frame of a local page meets where a row refuses.
const char* const W = refusal_window;
// Carried by a single row, `Window.prototype load`. That member puts another document in the
// window's place, which W, speaking of changes to the window, would describe badly.
const char* const REPLACE = "a document of lower trust cannot replace the window's document";

// Why a web page may have each row.
const char* const R_DOM = "its own document's nodes, their styles, states and selections: a node of a document of "
                          "higher trust refuses";
// Goes with two rules. What reaches into the document is `own`: `document`, scrollTo,
// getComputedStyle, the listener functions, `Window elementAt` and the @ostrel helpers `$`, `$$`,
// on, off, once and offGlobalEvent. The plain globals window, self, location and data are
// `allowed`. A new row with this reason needs the rule that fits its side of that line.
const char* const R_DOC = "its own document: queries, listeners and scrolling there";
// The rows with this reason are `allowed`, even target, currentTarget and relatedTarget, which can
// lead to nodes. That holds together because the members of a node have rows of their own under
// Node.prototype and Element.prototype, and those are `own`.
const char* const R_EVENT = "events it makes or receives, made in its own realm; they stop at its document";
// Covers the timer and frame functions of the global object, and `Window ticks` as well. They are
// `allowed` and not `own`, for they take no node or document as the thing they work on.
const char* const R_TIMER = "timers and animation frames of its own document";
// Shared by the global Graphics, Color and Path2D and by the classes under Graphics. The one row
// below Graphics with another reason is `Graphics.Image load`, which carries R_MEDIA because it
// loads something, and a load has to be justified by the trust it asks with.
const char* const R_DRAW = "drawing and geometry in its own elements and images";
// For Length, Angle, Duration, BigFloat, BigFloatEnv, BigDecimal and Operators. Their rows are
// `allowed` throughout: a computation belongs to no document, so there is no owner that an `own`
// rule could compare. A member that reads anything beyond its arguments would not fit this reason.
const char* const R_VALUE = "values, units and arithmetic: computation only";
// Carried by the Intl classes, Tokenizer, BJSON, printf and scanf, and by the @ostrel helpers that
// turn data into other data, such as compress, md5 and toBase64. The words "no file" are a
// condition for new rows: a helper that takes a file name does not belong under this reason.
const char* const R_TEXT = "text, numbers and data formats: computation only, no file";
// Used twice over: the nine path functions are listed under "@path" and again under
// "@path.default", since the default export is an object with an owner name of its own. A function
// added to the module needs both rows. The names path and node:path have import rows too, because
// a script may ask for the module by an alias.
const char* const R_PATH = "paths as text: computation only, no file";
// Stands for the global URL class and for the @url module with its aliases. URL fromPath and
// toPath, and fileURLToPath and pathToFileURL of the module, belong here because they turn one
// text into another; opening what the address names would be a different power.
const char* const R_URL = "addresses: parsing and composing only";
// The row admits the member and no more. Nothing in the pruning below compares origins or trust,
// so the origin rule named here has to be applied where a request is made, not by this table.
const char* const R_FETCH = "requests with its own trust, under the origin rule";
// For the WebSocket class alone, with its four prototype members. It is no opening for a socket
// module: the import rows name just @ostrel, @path and @url and their aliases.
const char* const R_SOCKET = "WebSockets to the network, as a web page has";
// Rests on the trust a load asks with, not on where the script comes from. That is why it covers
// both the global evalModule, loadScript and loadScriptModule and the module helpers compileFile
// and import of @ostrel. A loader that asks with any other trust would need a different reason.
const char* const R_SCRIPT = "its own scripts and modules, loaded with its own trust";
// Justifies importing the module, in one row, and says nothing about its exports. Those have rows
// under the owner "@ostrel" with their own reasons, so a new export is unlisted until it gets a
// row there, even though the import is allowed.
const char* const R_OSTREL = "the runtime's helpers for documents: text, data and its own document";
// Three rows carry this: the global Window and its statics `this` and `share`. What an existing
// window lets a script do is justified separately, by R_WINDOW for changes and R_WINDOW_READ for
// reading.
const char* const R_WINDOWS = "windows and the share of its own trust; a window it opens, on the user's gesture, gets "
                              "its trust and stays within the screen it may use";
// Every row with this reason has the rule `own`, as the words "changed only by the window's own
// document" demand. On Window.prototype those rows also name what a frame meets, W or REPLACE; the
// statics `Window post` and `Window send` leave that column out.
const char* const R_WINDOW = "the window it lives in: changed only by the window's own document, refused to a frame "
                             "of a page of higher trust";
// Two rules go with it. Members that change nothing by being used are `allowed`; state, frameType
// and isTopmost are read_only, because they come with a setter that a page of lower trust must
// lose. The pruning then leaves their getter in place, so that reading still works.
const char* const R_WINDOW_READ = "what its window shows of itself (size, place, state, backend): reading only";
// For `Window.prototype parameters` alone. The row is `allowed` because the protection lies in
// what is handed over: from an opener of higher trust the page gets a copy, so there is no live
// object of the opener to refuse.
const char* const R_PARAMETERS = "what its opener handed it: a copy when the opener's trust is higher";
// For `Window.prototype performDrag` alone, which is `allowed` although it sits among window
// members that are `own`: what it moves is the page's content and not the window.
const char* const R_DRAG = "drags of its own content, no file";
// Distinct from R_WINDOW_READ: these rows tell about the screens, such as the statics screens,
// monitors and screenBox of Window and the pixel ratios. The screenBox, screen and monitor of
// Window.prototype are asked of a particular window and carry R_WINDOW_READ.
const char* const R_SCREEN = "the screens' sizes and pixel ratios, as a web page's screen tells";
// For Signal and Reactor. The words "of its own realm" are why `allowed` is enough here. The
// element lists that a signal answers, valueElements and observingElements, again lead to nodes
// whose members are `own`.
const char* const R_REACTIVE = "reactive state and components of its own realm";
// The first half covers opening and reading an archive, which is `allowed`. The second half is
// there for mountTo, the one `own` row among them: mounting changes what addresses answer, so it
// is bound to the page's own addresses and carries W for a frame.
const char* const R_ZIP = "archives in memory; mounted only over its own addresses";
// The claim "it changes nothing" has to hold for each row under this reason. For userAgent it is
// brought about by the read_only rule, which makes the pruning take the setter away; the other
// members are `allowed` as they stand.
const char* const R_NAV = "what a web page's navigator tells; it changes nothing";
// `CSS supports` is `allowed`, as it asks about no element, while getComputedStyle and set work on
// elements and are `own`. The global function getComputedStyle is a separate row with the reason
// R_DOC; a change to one of the two rows does not reach the other.
const char* const R_CSS = "the styles of its own elements";
// Just the class, write and writeText carry this. The ban on reading is expressed by absence: a
// function on Clipboard for which the table has no row is deleted from the realm by the pruning,
// so leaving a row out is how a power is withheld.
const char* const R_CLIPBOARD = "writing text and markup to the clipboard, as a page's copy does; no file, no reading";
// Shared by Audio and `Graphics.Image load`. The playback members are `allowed`, since they act on
// a sound the script already holds; `Audio load` is `own`.
const char* const R_MEDIA = "sounds and pictures loaded with its own trust";
// For the global Asset with typeOf and instanceOf. They answer questions about a value the script
// already has and hand out nothing new, hence `allowed`.
const char* const R_ASSET = "tells what kind of control object a value is";
// The three loads (loadHtml, loadFile, loadEmpty) are `own`, because they decide what stands in
// the frame; the remaining frame rows are `allowed`. The row `frame constructor` is listed apart
// from the others, further down the table.
const char* const R_FRAME = "its own frames: what they load gets its trust, no more";
// Goes with the rule `own` in the rows of the controls and in those of xcall, with one exception:
// `xcall mediaVars` is `allowed`. Since a control's member can be called by its own name or
// through xcall, many powers appear twice, for instance `form submit` and `xcall submit`, and both
// rows have to be kept in step.
const char* const R_CONTROL = "its own control's interface, on the control's own element; loads ask with its trust";
// For `xcall paste` and `xcall doPaste`, which would otherwise look like a way round the missing
// clipboard reading. canPaste stays with R_CONTROL, because it only tells whether a paste could
// happen.
const char* const R_PASTE = "its own editor's paste: the system clipboard answers only a real paste key of the user "
                            "into its focused control, never a script";
// Carried by the global `console` and by the seven members under "Console.prototype". As the class
// has no global name, the walk below never builds that owner name; those seven rows are answered
// through listed_power and powers().
const char* const R_CONSOLE = "a console of its own: its lines reach no other document's handler";
// For the rows of "markup" and "style", whose names are tags and style constructs and no script
// members. They are roads by which a document loads something without any script, and they are
// `own` so that a load is always asked with the trust of the document that holds the markup.
const char* const R_ROAD = "markup and styles load with the trust of their document: never a local file";

// A row reads: owner, member, rule, reason, and in some rows what a frame of a local page meets on
// refusal. Owners must be spelled as the walk below builds them: "global", a class name for
// statics, "name.prototype", "Graphics.Color.prototype". A realm member without a row is deleted
// unless it is a constant, so a new native member needs a row to be seen by web pages. Owners
// without a global row (import, @ostrel, xcall, markup, style, the controls) are not met by that
// walk and serve listed_power and powers().
const power table[] = {
    // import
    {"import", "@ostrel", allowed, R_OSTREL},
    {"import", "@path", allowed, R_PATH},
    {"import", "@url", allowed, R_URL},
    {"import", "path", allowed, R_PATH},
    {"import", "node:path", allowed, R_PATH},
    {"import", "url", allowed, R_URL},
    {"import", "node:url", allowed, R_URL},
    // frame
    {"frame", "loadHtml", own, R_FRAME},
    {"frame", "loadFile", own, R_FRAME},
    {"frame", "loadEmpty", own, R_FRAME},
    {"frame", "saveBytes", allowed, R_FRAME},
    {"frame", "mediaVars", allowed, R_FRAME},
    {"frame", "url", allowed, R_FRAME},
    {"frame", "debugMode", allowed, R_FRAME},
    {"frame", "document", allowed, R_FRAME},
    // xcall
    {"xcall", "loadDocument", own, R_CONTROL},
    {"xcall", "clearDocument", own, R_CONTROL},
    {"xcall", "mediaVars", allowed, R_CONTROL},
    // Intl
    {"Intl", "NumberFormat", allowed, R_TEXT},
    {"Intl", "DateTimeFormat", allowed, R_TEXT},
    {"Intl", "Collator", allowed, R_TEXT},
    // Intl.NumberFormat.prototype
    {"Intl.NumberFormat.prototype", "format", allowed, R_TEXT},
    // Intl.DateTimeFormat.prototype
    {"Intl.DateTimeFormat.prototype", "format", allowed, R_TEXT},
    {"Intl.DateTimeFormat.prototype", "monthView", allowed, R_TEXT},
    // Intl.Collator.prototype
    {"Intl.Collator.prototype", "compare", allowed, R_TEXT},
    // global
    {"global", "Node", allowed, R_DOM},
    {"global", "Comment", allowed, R_DOM},
    {"global", "Text", allowed, R_DOM},
    {"global", "Element", allowed, R_DOM},
    {"global", "SVGElement", allowed, R_DOM},
    {"global", "NodeList", allowed, R_DOM},
    {"global", "NodeFilter", allowed, R_DOM},
    {"global", "ElementList", allowed, R_DOM},
    {"global", "Document", allowed, R_DOM},
    {"global", "Event", allowed, R_EVENT},
    {"global", "CustomEvent", allowed, R_EVENT},
    {"global", "Graphics", allowed, R_DRAW},
    {"global", "Color", allowed, R_DRAW},
    {"global", "Path2D", allowed, R_DRAW},
    {"global", "Length", allowed, R_VALUE},
    {"global", "Angle", allowed, R_VALUE},
    {"global", "Duration", allowed, R_VALUE},
    {"global", "Asset", allowed, R_ASSET},
    {"global", "Tokenizer", allowed, R_TEXT},
    {"global", "Range", allowed, R_DOM},
    {"global", "Selection", allowed, R_DOM},
    {"global", "Window", allowed, R_WINDOWS},
    {"global", "Request", allowed, R_FETCH},
    {"global", "Response", allowed, R_FETCH},
    {"global", "WebSocket", allowed, R_SOCKET},
    {"global", "URL", allowed, R_URL},
    {"global", "Zip", allowed, R_ZIP},
    {"global", "BJSON", allowed, R_TEXT},
    {"global", "Signal", allowed, R_REACTIVE},
    {"global", "Audio", allowed, R_MEDIA},
    {"global", "BigFloat", allowed, R_VALUE},
    {"global", "BigFloatEnv", allowed, R_VALUE},
    {"global", "BigDecimal", allowed, R_VALUE},
    {"global", "Operators", allowed, R_VALUE},
    {"global", "Intl", allowed, R_TEXT},
    {"global", "Clipboard", allowed, R_CLIPBOARD},
    {"global", "navigator", allowed, R_NAV},
    {"global", "CSS", allowed, R_CSS},
    {"global", "Reactor", allowed, R_REACTIVE},
    {"global", "location", allowed, R_DOC},
    {"global", "data", allowed, R_DOC},
    {"global", "console", allowed, R_CONSOLE},
    {"global", "setTimeout", allowed, R_TIMER},
    {"global", "post", allowed, R_TIMER},
    {"global", "clearTimeout", allowed, R_TIMER},
    {"global", "setInterval", allowed, R_TIMER},
    {"global", "clearInterval", allowed, R_TIMER},
    {"global", "requestAnimationFrame", allowed, R_TIMER},
    {"global", "cancelAnimationFrame", allowed, R_TIMER},
    {"global", "fetch", allowed, R_FETCH},
    {"global", "window", allowed, R_DOC},
    {"global", "document", own, R_DOC},
    {"global", "devicePixelRatio", allowed, R_SCREEN},
    {"global", "physicalDevicePixelRatio", allowed, R_SCREEN},
    {"global", "self", allowed, R_DOC},
    {"global", "scrollTo", own, R_DOC},
    {"global", "getComputedStyle", own, R_DOC},
    {"global", "printf", allowed, R_TEXT},
    {"global", "scanf", allowed, R_TEXT},
    {"global", "addEventListener", own, R_DOC},
    {"global", "removeEventListener", own, R_DOC},
    {"global", "dispatchEvent", own, R_DOC},
    {"global", "evalModule", allowed, R_SCRIPT},
    {"global", "loadScript", allowed, R_SCRIPT},
    {"global", "loadScriptModule", allowed, R_SCRIPT},
    // Node.prototype
    {"Node.prototype", "firstChild", own, R_DOM},
    {"Node.prototype", "lastChild", own, R_DOM},
    {"Node.prototype", "childNodes", own, R_DOM},
    {"Node.prototype", "nextSibling", own, R_DOM},
    {"Node.prototype", "previousSibling", own, R_DOM},
    {"Node.prototype", "isConnected", own, R_DOM},
    {"Node.prototype", "nodeName", own, R_DOM},
    {"Node.prototype", "nodeType", own, R_DOM},
    {"Node.prototype", "nodeIndex", own, R_DOM},
    {"Node.prototype", "nodeValue", own, R_DOM},
    {"Node.prototype", "ownerDocument", own, R_DOM},
    {"Node.prototype", "parentNode", own, R_DOM},
    {"Node.prototype", "parentElement", own, R_DOM},
    {"Node.prototype", "parentWindow", own, R_DOM},
    {"Node.prototype", "textContent", own, R_DOM},
    {"Node.prototype", "remove", own, R_DOM},
    {"Node.prototype", "detach", own, R_DOM},
    {"Node.prototype", "cloneNode", own, R_DOM},
    {"Node.prototype", "contains", own, R_DOM},
    {"Node.prototype", "getRootNode", own, R_DOM},
    {"Node.prototype", "hasChildNodes", own, R_DOM},
    {"Node.prototype", "isEqualNode", own, R_DOM},
    {"Node.prototype", "isSameNode", own, R_DOM},
    {"Node.prototype", "nodeIsText", own, R_DOM},
    {"Node.prototype", "nodeIsComment", own, R_DOM},
    {"Node.prototype", "nodeIsElement", own, R_DOM},
    {"Node.prototype", "nodeIsDocument", own, R_DOM},
    {"Node.prototype", "toString", own, R_DOM},
    // Node
    {"Node", "commonParent", allowed, R_DOM},
    // Comment.prototype
    {"Comment.prototype", "data", own, R_DOM},
    {"Comment.prototype", "length", own, R_DOM},
    // Text.prototype
    {"Text.prototype", "data", own, R_DOM},
    {"Text.prototype", "length", own, R_DOM},
    {"Text.prototype", "wholeText", own, R_DOM},
    // Element.prototype
    {"Element.prototype", "className", own, R_DOM},
    {"Element.prototype", "getBoundingClientRect", own, R_DOM},
    {"Element.prototype", "offsetHeight", own, R_DOM},
    {"Element.prototype", "offsetLeft", own, R_DOM},
    {"Element.prototype", "offsetTop", own, R_DOM},
    {"Element.prototype", "offsetWidth", own, R_DOM},
    {"Element.prototype", "offsetParent", own, R_DOM},
    {"Element.prototype", "clientHeight", own, R_DOM},
    {"Element.prototype", "clientLeft", own, R_DOM},
    {"Element.prototype", "clientTop", own, R_DOM},
    {"Element.prototype", "clientWidth", own, R_DOM},
    {"Element.prototype", "scrollLeft", own, R_DOM},
    {"Element.prototype", "scrollTop", own, R_DOM},
    {"Element.prototype", "scrollHeight", own, R_DOM},
    {"Element.prototype", "scrollWidth", own, R_DOM},
    {"Element.prototype", "scrollPosition", own, R_DOM},
    {"Element.prototype", "id", own, R_DOM},
    {"Element.prototype", "name", own, R_DOM},
    {"Element.prototype", "addEventListener", own, R_DOM},
    {"Element.prototype", "removeEventListener", own, R_DOM},
    {"Element.prototype", "dispatchEvent", own, R_DOM},
    {"Element.prototype", "postEvent", own, R_DOM},
    {"Element.prototype", "click", own, R_DOM},
    {"Element.prototype", "post", own, R_DOM},
    {"Element.prototype", "on", own, R_DOM},
    {"Element.prototype", "off", own, R_DOM},
    {"Element.prototype", "once", own, R_DOM},
    {"Element.prototype", "queryCommand", own, R_DOM},
    {"Element.prototype", "execCommand", own, R_DOM},
    {"Element.prototype", "timer", own, R_DOM},
    {"Element.prototype", "clear", own, R_DOM},
    {"Element.prototype", "content", own, R_DOM},
    {"Element.prototype", "prepend", own, R_DOM},
    {"Element.prototype", "append", own, R_DOM},
    {"Element.prototype", "patch", own, R_DOM},
    {"Element.prototype", "componentUpdate", own, R_DOM},
    {"Element.prototype", "signal", own, R_DOM},
    {"Element.prototype", "animate", own, R_DOM},
    {"Element.prototype", "replaceContent", own, R_DOM},
    {"Element.prototype", "morphContent", own, R_DOM},
    {"Element.prototype", "tag", own, R_DOM},
    {"Element.prototype", "tagName", own, R_DOM},
    {"Element.prototype", "innerHTML", own, R_DOM},
    {"Element.prototype", "outerHTML", own, R_DOM},
    {"Element.prototype", "innerText", own, R_DOM},
    {"Element.prototype", "elementIndex", own, R_DOM},
    {"Element.prototype", "lang", own, R_DOM},
    {"Element.prototype", "value", own, R_DOM},
    {"Element.prototype", "firstElementChild", own, R_DOM},
    {"Element.prototype", "lastElementChild", own, R_DOM},
    {"Element.prototype", "nextElementSibling", own, R_DOM},
    {"Element.prototype", "previousElementSibling", own, R_DOM},
    {"Element.prototype", "childElementCount", own, R_DOM},
    {"Element.prototype", "childElement", own, R_DOM},
    {"Element.prototype", "style", own, R_DOM},
    {"Element.prototype", "elementStyle", own, R_DOM},
    {"Element.prototype", "state", own, R_DOM},
    {"Element.prototype", "elementState", own, R_DOM},
    {"Element.prototype", "children", own, R_DOM},
    {"Element.prototype", "options", own, R_DOM},
    {"Element.prototype", "appendChild", own, R_DOM},
    {"Element.prototype", "insertBefore", own, R_DOM},
    {"Element.prototype", "insertAfter", own, R_DOM},
    {"Element.prototype", "swapWith", own, R_DOM},
    {"Element.prototype", "unwrapElement", own, R_DOM},
    {"Element.prototype", "wrapNodes", own, R_DOM},
    {"Element.prototype", "removeChild", own, R_DOM},
    {"Element.prototype", "replaceChild", own, R_DOM},
    {"Element.prototype", "replaceChildren", own, R_DOM},
    {"Element.prototype", "replaceWith", own, R_DOM},
    {"Element.prototype", "childNodes", own, R_DOM},
    {"Element.prototype", "elementFromPoint", own, R_DOM},
    {"Element.prototype", "insertAdjacentHTML", own, R_DOM},
    {"Element.prototype", "querySelector", own, R_DOM},
    {"Element.prototype", "querySelectorAll", own, R_DOM},
    {"Element.prototype", "closest", own, R_DOM},
    {"Element.prototype", "matches", own, R_DOM},
    {"Element.prototype", "getElementsByClassName", own, R_DOM},
    {"Element.prototype", "getElementsByTagName", own, R_DOM},
    {"Element.prototype", "getElementsByName", own, R_DOM},
    {"Element.prototype", "getAttribute", own, R_DOM},
    {"Element.prototype", "getAttributeNames", own, R_DOM},
    {"Element.prototype", "removeAttribute", own, R_DOM},
    {"Element.prototype", "setAttribute", own, R_DOM},
    {"Element.prototype", "classList", own, R_DOM},
    {"Element.prototype", "hasAttributes", own, R_DOM},
    {"Element.prototype", "hasAttribute", own, R_DOM},
    {"Element.prototype", "attributes", own, R_DOM},
    {"Element.prototype", "disabled", own, R_DOM},
    {"Element.prototype", "readonly", own, R_DOM},
    {"Element.prototype", "checked", own, R_DOM},
    {"Element.prototype", "focus", own, R_DOM},
    {"Element.prototype", "src", own, R_DOM},
    {"Element.prototype", "scrollTo", own, R_DOM},
    {"Element.prototype", "scrollBy", own, R_DOM},
    {"Element.prototype", "scrollIntoView", own, R_DOM},
    {"Element.prototype", "$", own, R_DOM},
    {"Element.prototype", "$$", own, R_DOM},
    {"Element.prototype", "$p", own, R_DOM},
    {"Element.prototype", "$o", own, R_DOM},
    {"Element.prototype", "$is", own, R_DOM},
    {"Element.prototype", "popupAt", own, R_DOM},
    {"Element.prototype", "popupFor", own, R_DOM},
    {"Element.prototype", "popup", own, R_DOM},
    {"Element.prototype", "takeOff", own, R_DOM},
    {"Element.prototype", "window", own, R_DOM},
    {"Element.prototype", "box", own, R_DOM},
    {"Element.prototype", "ownerElement", own, R_DOM},
    {"Element.prototype", "selection", own, R_DOM},
    {"Element.prototype", "rangeFromPoint", own, R_DOM},
    {"Element.prototype", "paintBackground", own, R_DOM},
    {"Element.prototype", "paintContent", own, R_DOM},
    {"Element.prototype", "paintForeground", own, R_DOM},
    {"Element.prototype", "paintOutline", own, R_DOM},
    {"Element.prototype", "requestPaint", own, R_DOM},
    {"Element.prototype", "flushPaint", own, R_DOM},
    {"Element.prototype", "xcall", own, R_DOM},
    // Element
    {"Element", "create", allowed, R_DOM},
    {"Element", "ClassList", allowed, R_DOM},
    {"Element", "AttributeList", allowed, R_DOM},
    {"Element", "Style", allowed, R_DOM},
    {"Element", "State", allowed, R_DOM},
    {"Element", "Selection", allowed, R_DOM},
    // Element.ClassList.prototype
    {"Element.ClassList.prototype", "item", own, R_DOM},
    {"Element.ClassList.prototype", "contains", own, R_DOM},
    {"Element.ClassList.prototype", "add", own, R_DOM},
    {"Element.ClassList.prototype", "remove", own, R_DOM},
    {"Element.ClassList.prototype", "toggle", own, R_DOM},
    {"Element.ClassList.prototype", "length", own, R_DOM},
    {"Element.ClassList.prototype", "value", own, R_DOM},
    {"Element.ClassList.prototype", "entries", own, R_DOM},
    // Element.AttributeList.prototype
    {"Element.AttributeList.prototype", "length", own, R_DOM},
    {"Element.AttributeList.prototype", "item", own, R_DOM},
    {"Element.AttributeList.prototype", "getNamedItem", own, R_DOM},
    // Element.Style.prototype
    {"Element.Style.prototype", "getPropertyValue", own, R_DOM},
    {"Element.Style.prototype", "setProperty", own, R_DOM},
    {"Element.Style.prototype", "set", own, R_DOM},
    {"Element.Style.prototype", "removeProperties", own, R_DOM},
    {"Element.Style.prototype", "removeProperty", own, R_DOM},
    {"Element.Style.prototype", "colorOf", own, R_DOM},
    {"Element.Style.prototype", "pixelsOf", own, R_DOM},
    {"Element.Style.prototype", "imageOf", own, R_DOM},
    {"Element.Style.prototype", "variables", own, R_DOM},
    {"Element.Style.prototype", "variable", own, R_DOM},
    {"Element.Style.prototype", "setCursor", own, R_DOM},
    {"Element.Style.prototype", "cssText", own, R_DOM},
    // Element.State.prototype
    {"Element.State.prototype", "link", own, R_DOM},
    {"Element.State.prototype", "hover", own, R_DOM},
    {"Element.State.prototype", "active", own, R_DOM},
    {"Element.State.prototype", "focus", own, R_DOM},
    {"Element.State.prototype", "ownsfocus", own, R_DOM},
    {"Element.State.prototype", "visited", own, R_DOM},
    {"Element.State.prototype", "current", own, R_DOM},
    {"Element.State.prototype", "checked", own, R_DOM},
    {"Element.State.prototype", "unchecked", own, R_DOM},
    {"Element.State.prototype", "selected", own, R_DOM},
    {"Element.State.prototype", "disabled", own, R_DOM},
    {"Element.State.prototype", "readonly", own, R_DOM},
    {"Element.State.prototype", "expanded", own, R_DOM},
    {"Element.State.prototype", "collapsed", own, R_DOM},
    {"Element.State.prototype", "incomplete", own, R_DOM},
    {"Element.State.prototype", "invalid", own, R_DOM},
    {"Element.State.prototype", "animating", own, R_DOM},
    {"Element.State.prototype", "focusable", own, R_DOM},
    {"Element.State.prototype", "anchor", own, R_DOM},
    {"Element.State.prototype", "ownspopup", own, R_DOM},
    {"Element.State.prototype", "tabfocus", own, R_DOM},
    {"Element.State.prototype", "empty", own, R_DOM},
    {"Element.State.prototype", "busy", own, R_DOM},
    {"Element.State.prototype", "dragover", own, R_DOM},
    {"Element.State.prototype", "droptarget", own, R_DOM},
    {"Element.State.prototype", "dragsource", own, R_DOM},
    {"Element.State.prototype", "pressed", own, R_DOM},
    {"Element.State.prototype", "popup", own, R_DOM},
    {"Element.State.prototype", "ready", own, R_DOM},
    {"Element.State.prototype", "isltr", own, R_DOM},
    {"Element.State.prototype", "isrtl", own, R_DOM},
    {"Element.State.prototype", "occluded", own, R_DOM},
    {"Element.State.prototype", "windowroot", own, R_DOM},
    {"Element.State.prototype", "contenteditable", own, R_DOM},
    {"Element.State.prototype", "synthetic", own, R_DOM},
    {"Element.State.prototype", "reconciliation", own, R_DOM},
    {"Element.State.prototype", "reactive", own, R_DOM},
    {"Element.State.prototype", "animationType", own, R_DOM},
    {"Element.State.prototype", "flow", own, R_DOM},
    {"Element.State.prototype", "box", own, R_DOM},
    {"Element.State.prototype", "mapWindowToLocal", own, R_DOM},
    {"Element.State.prototype", "mapLocalToWindow", own, R_DOM},
    {"Element.State.prototype", "value", own, R_DOM},
    {"Element.State.prototype", "contentWidths", own, R_DOM},
    {"Element.State.prototype", "contentHeight", own, R_DOM},
    {"Element.State.prototype", "wantsGestures", own, R_DOM},
    {"Element.State.prototype", "pixelsIn", own, R_DOM},
    {"Element.State.prototype", "dipsIn", own, R_DOM},
    {"Element.State.prototype", "hidden", own, R_DOM},
    {"Element.State.prototype", "capture", own, R_DOM},
    {"Element.State.prototype", "requestDelayedMeasure", own, R_DOM},
    {"Element.State.prototype", "visible", own, R_DOM},
    // Element.Selection.prototype
    {"Element.Selection.prototype", "isCollapsed", own, R_DOM},
    {"Element.Selection.prototype", "commonAncestorContainer", own, R_DOM},
    {"Element.Selection.prototype", "anchorNode", own, R_DOM},
    {"Element.Selection.prototype", "anchorOffset", own, R_DOM},
    {"Element.Selection.prototype", "focusNode", own, R_DOM},
    {"Element.Selection.prototype", "focusOffset", own, R_DOM},
    {"Element.Selection.prototype", "rangeCount", own, R_DOM},
    {"Element.Selection.prototype", "type", own, R_DOM},
    {"Element.Selection.prototype", "isInTableCell", own, R_DOM},
    {"Element.Selection.prototype", "isTableCellRange", own, R_DOM},
    {"Element.Selection.prototype", "collapse", own, R_DOM},
    {"Element.Selection.prototype", "collapseToEnd", own, R_DOM},
    {"Element.Selection.prototype", "collapseToStart", own, R_DOM},
    {"Element.Selection.prototype", "containsNode", own, R_DOM},
    {"Element.Selection.prototype", "empty", own, R_DOM},
    {"Element.Selection.prototype", "extend", own, R_DOM},
    {"Element.Selection.prototype", "getRangeAt", own, R_DOM},
    {"Element.Selection.prototype", "selectElement", own, R_DOM},
    {"Element.Selection.prototype", "selectNodeContent", own, R_DOM},
    {"Element.Selection.prototype", "selectAllChildren", own, R_DOM},
    {"Element.Selection.prototype", "setBaseAndExtent", own, R_DOM},
    {"Element.Selection.prototype", "$", own, R_DOM},
    {"Element.Selection.prototype", "$$", own, R_DOM},
    {"Element.Selection.prototype", "toString", own, R_DOM},
    // SVGElement.prototype
    {"SVGElement.prototype", "createSVGRect", own, R_DOM},
    // NodeList.prototype
    {"NodeList.prototype", "length", own, R_DOM},
    {"NodeList.prototype", "item", own, R_DOM},
    // ElementList.prototype
    {"ElementList.prototype", "length", own, R_DOM},
    {"ElementList.prototype", "item", own, R_DOM},
    {"ElementList.prototype", "namedItem", own, R_DOM},
    {"ElementList.prototype", "add", own, R_DOM},
    {"ElementList.prototype", "remove", own, R_DOM},
    // Document.prototype
    {"Document.prototype", "body", own, R_DOM},
    {"Document.prototype", "head", own, R_DOM},
    {"Document.prototype", "documentElement", own, R_DOM},
    {"Document.prototype", "globalThis", own, R_DOM},
    {"Document.prototype", "defaultView", own, R_DOM},
    {"Document.prototype", "querySelector", own, R_DOM},
    {"Document.prototype", "querySelectorAll", own, R_DOM},
    {"Document.prototype", "getElementById", own, R_DOM},
    {"Document.prototype", "readyState", own, R_DOM},
    {"Document.prototype", "url", own, R_DOM},
    {"Document.prototype", "bindImage", own, R_DOM},
    {"Document.prototype", "createElement", own, R_DOM},
    {"Document.prototype", "createElementNS", own, R_DOM},
    {"Document.prototype", "createTextNode", own, R_DOM},
    {"Document.prototype", "createComment", own, R_DOM},
    {"Document.prototype", "createDocumentFragment", own, R_DOM},
    {"Document.prototype", "createNodeIterator", own, R_DOM},
    {"Document.prototype", "createRange", own, R_DOM},
    {"Document.prototype", "createHTMLDocument", own, R_DOM},
    {"Document.prototype", "createDocument", own, R_DOM},
    {"Document.prototype", "implementation", own, R_DOM},
    // Event.prototype
    {"Event.prototype", "bubbles", allowed, R_EVENT},
    {"Event.prototype", "cancelable", allowed, R_EVENT},
    {"Event.prototype", "currentTarget", allowed, R_EVENT},
    {"Event.prototype", "eventPhase", allowed, R_EVENT},
    {"Event.prototype", "target", allowed, R_EVENT},
    {"Event.prototype", "relatedTarget", allowed, R_EVENT},
    {"Event.prototype", "type", allowed, R_EVENT},
    {"Event.prototype", "detail", allowed, R_EVENT},
    {"Event.prototype", "data", allowed, R_EVENT},
    {"Event.prototype", "reason", allowed, R_EVENT},
    {"Event.prototype", "source", allowed, R_EVENT},
    {"Event.prototype", "altKey", allowed, R_EVENT},
    {"Event.prototype", "ctrlKey", allowed, R_EVENT},
    {"Event.prototype", "metaKey", allowed, R_EVENT},
    {"Event.prototype", "shiftKey", allowed, R_EVENT},
    {"Event.prototype", "button", allowed, R_EVENT},
    {"Event.prototype", "buttons", allowed, R_EVENT},
    {"Event.prototype", "clientX", allowed, R_EVENT},
    {"Event.prototype", "clientY", allowed, R_EVENT},
    {"Event.prototype", "clientPosition", allowed, R_EVENT},
    {"Event.prototype", "screenX", allowed, R_EVENT},
    {"Event.prototype", "screenY", allowed, R_EVENT},
    {"Event.prototype", "screenPosition", allowed, R_EVENT},
    {"Event.prototype", "windowX", allowed, R_EVENT},
    {"Event.prototype", "windowY", allowed, R_EVENT},
    {"Event.prototype", "windowPosition", allowed, R_EVENT},
    {"Event.prototype", "offsetX", allowed, R_EVENT},
    {"Event.prototype", "offsetY", allowed, R_EVENT},
    {"Event.prototype", "x", allowed, R_EVENT},
    {"Event.prototype", "y", allowed, R_EVENT},
    {"Event.prototype", "position", allowed, R_EVENT},
    {"Event.prototype", "contentPosition", allowed, R_EVENT},
    {"Event.prototype", "isOnIcon", allowed, R_EVENT},
    {"Event.prototype", "deltaX", allowed, R_EVENT},
    {"Event.prototype", "deltaY", allowed, R_EVENT},
    {"Event.prototype", "delta", allowed, R_EVENT},
    {"Event.prototype", "deltaZ", allowed, R_EVENT},
    {"Event.prototype", "deltaV", allowed, R_EVENT},
    {"Event.prototype", "deltaMode", allowed, R_EVENT},
    {"Event.prototype", "deltaRotation", allowed, R_EVENT},
    {"Event.prototype", "deltaZoom", allowed, R_EVENT},
    {"Event.prototype", "code", allowed, R_EVENT},
    {"Event.prototype", "keyCode", allowed, R_EVENT},
    {"Event.prototype", "platformKeyCode", allowed, R_EVENT},
    {"Event.prototype", "key", allowed, R_EVENT},
    {"Event.prototype", "char", allowed, R_EVENT},
    {"Event.prototype", "preventDefault", allowed, R_EVENT},
    {"Event.prototype", "stopImmediatePropagation", allowed, R_EVENT},
    {"Event.prototype", "stopPropagation", allowed, R_EVENT},
    // Event
    // Graphics.prototype
    {"Graphics.prototype", "clearRect", allowed, R_DRAW},
    {"Graphics.prototype", "beginPath", allowed, R_DRAW},
    {"Graphics.prototype", "moveTo", allowed, R_DRAW},
    {"Graphics.prototype", "lineTo", allowed, R_DRAW},
    {"Graphics.prototype", "quadraticCurveTo", allowed, R_DRAW},
    {"Graphics.prototype", "bezierCurveTo", allowed, R_DRAW},
    {"Graphics.prototype", "arcTo", allowed, R_DRAW},
    {"Graphics.prototype", "arc", allowed, R_DRAW},
    {"Graphics.prototype", "ellipse", allowed, R_DRAW},
    {"Graphics.prototype", "rect", allowed, R_DRAW},
    {"Graphics.prototype", "closePath", allowed, R_DRAW},
    {"Graphics.prototype", "stroke", allowed, R_DRAW},
    {"Graphics.prototype", "fill", allowed, R_DRAW},
    {"Graphics.prototype", "clip", allowed, R_DRAW},
    {"Graphics.prototype", "fillRect", allowed, R_DRAW},
    {"Graphics.prototype", "fillText", allowed, R_DRAW},
    {"Graphics.prototype", "strokeRect", allowed, R_DRAW},
    {"Graphics.prototype", "strokeText", allowed, R_DRAW},
    {"Graphics.prototype", "strokeStyle", allowed, R_DRAW},
    {"Graphics.prototype", "lineWidth", allowed, R_DRAW},
    {"Graphics.prototype", "strokeWidth", allowed, R_DRAW},
    {"Graphics.prototype", "fillStyle", allowed, R_DRAW},
    {"Graphics.prototype", "setLineDash", allowed, R_DRAW},
    {"Graphics.prototype", "setStrokeDash", allowed, R_DRAW},
    {"Graphics.prototype", "lineCap", allowed, R_DRAW},
    {"Graphics.prototype", "strokeCap", allowed, R_DRAW},
    {"Graphics.prototype", "lineJoin", allowed, R_DRAW},
    {"Graphics.prototype", "strokeJoin", allowed, R_DRAW},
    {"Graphics.prototype", "textAlign", allowed, R_DRAW},
    {"Graphics.prototype", "textBaseline", allowed, R_DRAW},
    {"Graphics.prototype", "measureText", allowed, R_DRAW},
    {"Graphics.prototype", "globalAlpha", allowed, R_DRAW},
    {"Graphics.prototype", "globalCompositeOperation", allowed, R_DRAW},
    {"Graphics.prototype", "save", allowed, R_DRAW},
    {"Graphics.prototype", "restore", allowed, R_DRAW},
    {"Graphics.prototype", "scale", allowed, R_DRAW},
    {"Graphics.prototype", "translate", allowed, R_DRAW},
    {"Graphics.prototype", "rotate", allowed, R_DRAW},
    {"Graphics.prototype", "transform", allowed, R_DRAW},
    {"Graphics.prototype", "setTransform", allowed, R_DRAW},
    {"Graphics.prototype", "resetTransform", allowed, R_DRAW},
    {"Graphics.prototype", "font", allowed, R_DRAW},
    {"Graphics.prototype", "createLinearGradient", allowed, R_DRAW},
    {"Graphics.prototype", "createRadialGradient", allowed, R_DRAW},
    {"Graphics.prototype", "pushLayer", allowed, R_DRAW},
    {"Graphics.prototype", "popLayer", allowed, R_DRAW},
    {"Graphics.prototype", "draw", allowed, R_DRAW},
    {"Graphics.prototype", "drawImage", allowed, R_DRAW},
    {"Graphics.prototype", "canvas", allowed, R_DRAW},
    // Graphics
    {"Graphics", "Color", allowed, R_DRAW},
    {"Graphics", "Rect", allowed, R_DRAW},
    {"Graphics", "Point", allowed, R_DRAW},
    {"Graphics", "Size", allowed, R_DRAW},
    {"Graphics", "Image", allowed, R_DRAW},
    {"Graphics", "Brush", allowed, R_DRAW},
    {"Graphics", "Path", allowed, R_DRAW},
    {"Graphics", "Text", allowed, R_DRAW},
    {"Graphics", "TextMetrics", allowed, R_DRAW},
    // Graphics.Color.prototype
    {"Graphics.Color.prototype", "toString", allowed, R_DRAW},
    {"Graphics.Color.prototype", "valueOf", allowed, R_DRAW},
    {"Graphics.Color.prototype", "r", allowed, R_DRAW},
    {"Graphics.Color.prototype", "g", allowed, R_DRAW},
    {"Graphics.Color.prototype", "b", allowed, R_DRAW},
    {"Graphics.Color.prototype", "a", allowed, R_DRAW},
    {"Graphics.Color.prototype", "R", allowed, R_DRAW},
    {"Graphics.Color.prototype", "G", allowed, R_DRAW},
    {"Graphics.Color.prototype", "B", allowed, R_DRAW},
    {"Graphics.Color.prototype", "A", allowed, R_DRAW},
    {"Graphics.Color.prototype", "hsv", allowed, R_DRAW},
    {"Graphics.Color.prototype", "hsl", allowed, R_DRAW},
    // Graphics.Color
    {"Graphics.Color", "rgb", allowed, R_DRAW},
    {"Graphics.Color", "RGB", allowed, R_DRAW},
    {"Graphics.Color", "hsv", allowed, R_DRAW},
    {"Graphics.Color", "hsl", allowed, R_DRAW},
    {"Graphics.Color", "morph", allowed, R_DRAW},
    // Graphics.Rect.prototype
    {"Graphics.Rect.prototype", "toString", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "x", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "y", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "width", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "height", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "left", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "top", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "right", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "bottom", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "pointOf", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "moveTo", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "inflate", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "deflate", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "inscribe", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "normalize", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "size", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "start", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "end", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "origin", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "corner", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "union", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "intersection", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "isEmpty", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "overlaps", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "contains", allowed, R_DRAW},
    {"Graphics.Rect.prototype", "distance", allowed, R_DRAW},
    // Graphics.Rect
    {"Graphics.Rect", "make", allowed, R_DRAW},
    {"Graphics.Rect", "makeLTRB", allowed, R_DRAW},
    {"Graphics.Rect", "makeXYWH", allowed, R_DRAW},
    // Graphics.Point.prototype
    {"Graphics.Point.prototype", "toString", allowed, R_DRAW},
    {"Graphics.Point.prototype", "x", allowed, R_DRAW},
    {"Graphics.Point.prototype", "y", allowed, R_DRAW},
    {"Graphics.Point.prototype", "length", allowed, R_DRAW},
    {"Graphics.Point.prototype", "distance", allowed, R_DRAW},
    {"Graphics.Point.prototype", "inscribe", allowed, R_DRAW},
    {"Graphics.Point.prototype", "distanceToLineSegment", allowed, R_DRAW},
    {"Graphics.Point.prototype", "dot", allowed, R_DRAW},
    // Graphics.Point
    {"Graphics.Point", "make", allowed, R_DRAW},
    // Graphics.Size.prototype
    {"Graphics.Size.prototype", "toString", allowed, R_DRAW},
    {"Graphics.Size.prototype", "x", allowed, R_DRAW},
    {"Graphics.Size.prototype", "y", allowed, R_DRAW},
    {"Graphics.Size.prototype", "width", allowed, R_DRAW},
    {"Graphics.Size.prototype", "height", allowed, R_DRAW},
    {"Graphics.Size.prototype", "length", allowed, R_DRAW},
    {"Graphics.Size.prototype", "isEmpty", allowed, R_DRAW},
    {"Graphics.Size.prototype", "normalize", allowed, R_DRAW},
    // Graphics.Size
    {"Graphics.Size", "make", allowed, R_DRAW},
    // Graphics.Image.prototype
    {"Graphics.Image.prototype", "src", allowed, R_DRAW},
    {"Graphics.Image.prototype", "width", allowed, R_DRAW},
    {"Graphics.Image.prototype", "height", allowed, R_DRAW},
    {"Graphics.Image.prototype", "size", allowed, R_DRAW},
    {"Graphics.Image.prototype", "packaging", allowed, R_DRAW},
    {"Graphics.Image.prototype", "colorAt", allowed, R_DRAW},
    {"Graphics.Image.prototype", "update", allowed, R_DRAW},
    {"Graphics.Image.prototype", "compose", allowed, R_DRAW},
    {"Graphics.Image.prototype", "toBytes", allowed, R_DRAW},
    {"Graphics.Image.prototype", "crop", allowed, R_DRAW},
    // Graphics.Image
    {"Graphics.Image", "fromBytes", allowed, R_DRAW},
    {"Graphics.Image", "load", allowed, R_MEDIA},
    // Graphics.Brush.prototype
    {"Graphics.Brush.prototype", "type", allowed, R_DRAW},
    {"Graphics.Brush.prototype", "addColorStop", allowed, R_DRAW},
    // Graphics.Brush
    {"Graphics.Brush", "createLinearGradient", allowed, R_DRAW},
    {"Graphics.Brush", "createRadialGradient", allowed, R_DRAW},
    {"Graphics.Brush", "createSolid", allowed, R_DRAW},
    {"Graphics.Brush", "createTile", allowed, R_DRAW},
    // Graphics.Path.prototype
    {"Graphics.Path.prototype", "moveTo", allowed, R_DRAW},
    {"Graphics.Path.prototype", "lineTo", allowed, R_DRAW},
    {"Graphics.Path.prototype", "quadraticCurveTo", allowed, R_DRAW},
    {"Graphics.Path.prototype", "bezierCurveTo", allowed, R_DRAW},
    {"Graphics.Path.prototype", "arc", allowed, R_DRAW},
    {"Graphics.Path.prototype", "arcTo", allowed, R_DRAW},
    {"Graphics.Path.prototype", "ellipse", allowed, R_DRAW},
    {"Graphics.Path.prototype", "rect", allowed, R_DRAW},
    {"Graphics.Path.prototype", "close", allowed, R_DRAW},
    {"Graphics.Path.prototype", "closePath", allowed, R_DRAW},
    {"Graphics.Path.prototype", "isPointInside", allowed, R_DRAW},
    {"Graphics.Path.prototype", "isPointOnStroke", allowed, R_DRAW},
    {"Graphics.Path.prototype", "bounds", allowed, R_DRAW},
    {"Graphics.Path.prototype", "box", allowed, R_DRAW},
    {"Graphics.Path.prototype", "combine", allowed, R_DRAW},
    {"Graphics.Path.prototype", "fillEvenOdd", allowed, R_DRAW},
    // Graphics.Text.prototype
    {"Graphics.Text.prototype", "lines", allowed, R_DRAW},
    {"Graphics.Text.prototype", "chars", allowed, R_DRAW},
    {"Graphics.Text.prototype", "font", allowed, R_DRAW},
    {"Graphics.Text.prototype", "style", allowed, R_DRAW},
    {"Graphics.Text.prototype", "class", allowed, R_DRAW},
    {"Graphics.Text.prototype", "width", allowed, R_DRAW},
    {"Graphics.Text.prototype", "height", allowed, R_DRAW},
    {"Graphics.Text.prototype", "lineMetrics", allowed, R_DRAW},
    {"Graphics.Text.prototype", "lineChars", allowed, R_DRAW},
    // Graphics.TextMetrics.prototype
    {"Graphics.TextMetrics.prototype", "width", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "actualBoundingBoxLeft", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "actualBoundingBoxRight", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "actualBoundingBoxAscent", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "actualBoundingBoxDescent", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "fontBoundingBoxAscent", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "fontBoundingBoxDescent", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "emHeightAscent", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "emHeightDescent", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "hangingBaseline", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "alphabeticBaseline", allowed, R_DRAW},
    {"Graphics.TextMetrics.prototype", "ideographicBaseline", allowed, R_DRAW},
    // Length.prototype
    {"Length.prototype", "toString", allowed, R_VALUE},
    {"Length.prototype", "valueOf", allowed, R_VALUE},
    {"Length.prototype", "units", allowed, R_VALUE},
    {"Length.prototype", "quantity", allowed, R_VALUE},
    // Length
    {"Length", "px", allowed, R_VALUE},
    {"Length", "em", allowed, R_VALUE},
    {"Length", "ex", allowed, R_VALUE},
    {"Length", "pct", allowed, R_VALUE},
    {"Length", "percent", allowed, R_VALUE},
    {"Length", "fx", allowed, R_VALUE},
    {"Length", "in", allowed, R_VALUE},
    {"Length", "cm", allowed, R_VALUE},
    {"Length", "mm", allowed, R_VALUE},
    {"Length", "pt", allowed, R_VALUE},
    {"Length", "pc", allowed, R_VALUE},
    {"Length", "dip", allowed, R_VALUE},
    {"Length", "percentOfWidth", allowed, R_VALUE},
    {"Length", "percentOfHeight", allowed, R_VALUE},
    {"Length", "vw", allowed, R_VALUE},
    {"Length", "vh", allowed, R_VALUE},
    {"Length", "vmin", allowed, R_VALUE},
    {"Length", "vmax", allowed, R_VALUE},
    {"Length", "rem", allowed, R_VALUE},
    {"Length", "ppx", allowed, R_VALUE},
    {"Length", "ch", allowed, R_VALUE},
    {"Length", "morph", allowed, R_VALUE},
    // Angle.prototype
    {"Angle.prototype", "toString", allowed, R_VALUE},
    {"Angle.prototype", "valueOf", allowed, R_VALUE},
    {"Angle.prototype", "units", allowed, R_VALUE},
    {"Angle.prototype", "quantity", allowed, R_VALUE},
    // Angle
    {"Angle", "rad", allowed, R_VALUE},
    {"Angle", "deg", allowed, R_VALUE},
    {"Angle", "grad", allowed, R_VALUE},
    {"Angle", "turn", allowed, R_VALUE},
    // Duration.prototype
    {"Duration.prototype", "toString", allowed, R_VALUE},
    {"Duration.prototype", "valueOf", allowed, R_VALUE},
    {"Duration.prototype", "units", allowed, R_VALUE},
    {"Duration.prototype", "quantity", allowed, R_VALUE},
    // Duration
    {"Duration", "ms", allowed, R_VALUE},
    {"Duration", "s", allowed, R_VALUE},
    // Asset
    {"Asset", "typeOf", allowed, R_ASSET},
    {"Asset", "instanceOf", allowed, R_ASSET},
    // Tokenizer.prototype
    {"Tokenizer.prototype", "element", allowed, R_TEXT},
    {"Tokenizer.prototype", "push", allowed, R_TEXT},
    {"Tokenizer.prototype", "pop", allowed, R_TEXT},
    {"Tokenizer.prototype", "nextToken", allowed, R_TEXT},
    {"Tokenizer.prototype", "tokenRange", allowed, R_TEXT},
    {"Tokenizer.prototype", "tokenValue", allowed, R_TEXT},
    {"Tokenizer.prototype", "markupTag", allowed, R_TEXT},
    {"Tokenizer.prototype", "markupAttributeName", allowed, R_TEXT},
    {"Tokenizer.prototype", "markupAttributeValue", allowed, R_TEXT},
    // Tokenizer
    {"Tokenizer", "elementType", allowed, R_TEXT},
    // Range.prototype
    {"Range.prototype", "collapsed", own, R_DOM},
    {"Range.prototype", "commonAncestorContainer", own, R_DOM},
    {"Range.prototype", "endContainer", own, R_DOM},
    {"Range.prototype", "startContainer", own, R_DOM},
    {"Range.prototype", "endOffset", own, R_DOM},
    {"Range.prototype", "startOffset", own, R_DOM},
    {"Range.prototype", "start", own, R_DOM},
    {"Range.prototype", "end", own, R_DOM},
    {"Range.prototype", "setStart", own, R_DOM},
    {"Range.prototype", "setEnd", own, R_DOM},
    {"Range.prototype", "setStartBefore", own, R_DOM},
    {"Range.prototype", "setStartAfter", own, R_DOM},
    {"Range.prototype", "setEndBefore", own, R_DOM},
    {"Range.prototype", "setEndAfter", own, R_DOM},
    {"Range.prototype", "selectNode", own, R_DOM},
    {"Range.prototype", "selectNodeContents", own, R_DOM},
    {"Range.prototype", "collapse", own, R_DOM},
    {"Range.prototype", "cloneRange", own, R_DOM},
    {"Range.prototype", "applyMark", own, R_DOM},
    {"Range.prototype", "highlight", own, R_DOM},
    {"Range.prototype", "clearMark", own, R_DOM},
    {"Range.prototype", "clearHighlight", own, R_DOM},
    {"Range.prototype", "marks", own, R_DOM},
    {"Range.prototype", "setToMark", own, R_DOM},
    {"Range.prototype", "nodes", own, R_DOM},
    // Window.prototype
    {"Window.prototype", "move", own, R_WINDOW, W},
    {"Window.prototype", "moveTo", own, R_WINDOW, W},
    {"Window.prototype", "close", own, R_WINDOW, W},
    {"Window.prototype", "selectFile", own, R_WINDOW, W},
    {"Window.prototype", "selectFolder", own, R_WINDOW, W},
    {"Window.prototype", "mediaVar", own, R_WINDOW, W},
    {"Window.prototype", "mediaVars", own, R_WINDOW, W},
    {"Window.prototype", "graphicsBackend", allowed, R_WINDOW_READ},
    {"Window.prototype", "parameters", allowed, R_PARAMETERS},
    {"Window.prototype", "addEventListener", own, R_WINDOW, W},
    {"Window.prototype", "dispatchEvent", own, R_WINDOW, W},
    {"Window.prototype", "postEvent", own, R_WINDOW, W},
    {"Window.prototype", "on", own, R_WINDOW, W},
    {"Window.prototype", "off", own, R_WINDOW, W},
    {"Window.prototype", "activate", own, R_WINDOW, W},
    {"Window.prototype", "box", allowed, R_WINDOW_READ},
    {"Window.prototype", "xcall", own, R_WINDOW, W},
    {"Window.prototype", "load", own, R_WINDOW, REPLACE},
    {"Window.prototype", "isAlive", allowed, R_WINDOW_READ},
    {"Window.prototype", "state", read_only, R_WINDOW_READ},
    {"Window.prototype", "animationsEnabled", own, R_WINDOW, W},
    {"Window.prototype", "blurBehind", own, R_WINDOW, W},
    {"Window.prototype", "frameType", read_only, R_WINDOW_READ},
    {"Window.prototype", "icon", own, R_WINDOW, W},
    {"Window.prototype", "minSize", own, R_WINDOW, W},
    {"Window.prototype", "maxSize", own, R_WINDOW, W},
    {"Window.prototype", "isResizable", own, R_WINDOW, W},
    {"Window.prototype", "isMaximizable", own, R_WINDOW, W},
    {"Window.prototype", "isMinimizable", own, R_WINDOW, W},
    {"Window.prototype", "isTopmost", read_only, R_WINDOW_READ},
    {"Window.prototype", "isEnabled", own, R_WINDOW, W},
    {"Window.prototype", "isActive", allowed, R_WINDOW_READ},
    {"Window.prototype", "isOnActiveSpace", allowed, R_WINDOW_READ},
    {"Window.prototype", "aspectRatio", own, R_WINDOW, W},
    {"Window.prototype", "trayIcon", own, R_WINDOW, W},
    {"Window.prototype", "requestAttention", own, R_WINDOW, W},
    {"Window.prototype", "document", allowed, R_WINDOW_READ},
    {"Window.prototype", "screenBox", allowed, R_WINDOW_READ},
    {"Window.prototype", "screen", allowed, R_WINDOW_READ},
    {"Window.prototype", "monitor", allowed, R_WINDOW_READ},
    {"Window.prototype", "modal", own, R_WINDOW, W},
    {"Window.prototype", "doEvent", own, R_WINDOW, W},
    {"Window.prototype", "eventsRoot", own, R_WINDOW, W},
    {"Window.prototype", "parent", allowed, R_WINDOW_READ},
    {"Window.prototype", "focus", own, R_WINDOW, W},
    {"Window.prototype", "focusable", allowed, R_WINDOW_READ},
    {"Window.prototype", "performDrag", allowed, R_DRAG},
    {"Window.prototype", "update", allowed, R_WINDOW_READ},
    // Window
    {"Window", "this", allowed, R_WINDOWS},
    {"Window", "share", allowed, R_WINDOWS},
    {"Window", "screens", allowed, R_SCREEN},
    {"Window", "monitors", allowed, R_SCREEN},
    {"Window", "screenBox", allowed, R_SCREEN},
    {"Window", "ticks", allowed, R_TIMER},
    {"Window", "post", own, R_WINDOW},
    {"Window", "send", own, R_WINDOW},
    {"Window", "elementAt", own, R_DOC},
    // Request.prototype
    {"Request.prototype", "cache", allowed, R_FETCH},
    {"Request.prototype", "context", allowed, R_FETCH},
    {"Request.prototype", "destination", allowed, R_FETCH},
    {"Request.prototype", "headers", allowed, R_FETCH},
    {"Request.prototype", "method", allowed, R_FETCH},
    {"Request.prototype", "url", allowed, R_FETCH},
    {"Request.prototype", "abort", allowed, R_FETCH},
    {"Request.prototype", "progress", allowed, R_FETCH},
    {"Request.prototype", "fulfill", allowed, R_FETCH},
    {"Request.prototype", "reject", allowed, R_FETCH},
    // Response.prototype
    {"Response.prototype", "request", allowed, R_FETCH},
    {"Response.prototype", "headers", allowed, R_FETCH},
    {"Response.prototype", "url", allowed, R_FETCH},
    {"Response.prototype", "ok", allowed, R_FETCH},
    {"Response.prototype", "aborted", allowed, R_FETCH},
    {"Response.prototype", "redirected", allowed, R_FETCH},
    {"Response.prototype", "status", allowed, R_FETCH},
    {"Response.prototype", "mimeType", allowed, R_FETCH},
    {"Response.prototype", "arrayBuffer", allowed, R_FETCH},
    {"Response.prototype", "blob", allowed, R_FETCH},
    {"Response.prototype", "formData", allowed, R_FETCH},
    {"Response.prototype", "json", allowed, R_FETCH},
    {"Response.prototype", "text", allowed, R_FETCH},
    // WebSocket.prototype
    {"WebSocket.prototype", "readyState", allowed, R_SOCKET},
    {"WebSocket.prototype", "bufferedAmount", allowed, R_SOCKET},
    {"WebSocket.prototype", "send", allowed, R_SOCKET},
    {"WebSocket.prototype", "close", allowed, R_SOCKET},
    // URL.prototype
    {"URL.prototype", "toString", allowed, R_URL},
    {"URL.prototype", "host", allowed, R_URL},
    {"URL.prototype", "hostname", allowed, R_URL},
    {"URL.prototype", "href", allowed, R_URL},
    {"URL.prototype", "origin", allowed, R_URL},
    {"URL.prototype", "hash", allowed, R_URL},
    {"URL.prototype", "password", allowed, R_URL},
    {"URL.prototype", "pathname", allowed, R_URL},
    {"URL.prototype", "filename", allowed, R_URL},
    {"URL.prototype", "dir", allowed, R_URL},
    {"URL.prototype", "extension", allowed, R_URL},
    {"URL.prototype", "port", allowed, R_URL},
    {"URL.prototype", "protocol", allowed, R_URL},
    {"URL.prototype", "search", allowed, R_URL},
    {"URL.prototype", "guessMimeType", allowed, R_URL},
    // URL
    {"URL", "fromPath", allowed, R_URL},
    {"URL", "toPath", allowed, R_URL},
    // Zip.prototype
    {"Zip.prototype", "length", allowed, R_ZIP},
    {"Zip.prototype", "item", allowed, R_ZIP},
    {"Zip.prototype", "mountTo", own, R_ZIP, W},
    // Zip
    {"Zip", "openData", allowed, R_ZIP},
    {"Zip", "open", allowed, R_ZIP},
    {"Zip", "Item", allowed, R_ZIP},
    // Zip.Item.prototype
    {"Zip.Item.prototype", "isFile", allowed, R_ZIP},
    {"Zip.Item.prototype", "isDir", allowed, R_ZIP},
    {"Zip.Item.prototype", "path", allowed, R_ZIP},
    {"Zip.Item.prototype", "attributes", allowed, R_ZIP},
    {"Zip.Item.prototype", "data", allowed, R_ZIP},
    // BJSON.prototype
    {"BJSON.prototype", "pack", allowed, R_TEXT},
    {"BJSON.prototype", "unpack", allowed, R_TEXT},
    // navigator
    {"navigator", "cookieEnabled", allowed, R_NAV},
    {"navigator", "credentials", allowed, R_NAV},
    {"navigator", "geolocation", allowed, R_NAV},
    {"navigator", "language", allowed, R_NAV},
    {"navigator", "userAgent", read_only, R_NAV},
    // Signal.prototype
    {"Signal.prototype", "value", allowed, R_REACTIVE},
    {"Signal.prototype", "send", allowed, R_REACTIVE},
    {"Signal.prototype", "valueOf", allowed, R_REACTIVE},
    {"Signal.prototype", "toString", allowed, R_REACTIVE},
    {"Signal.prototype", "dispose", allowed, R_REACTIVE},
    {"Signal.prototype", "peek", allowed, R_REACTIVE},
    {"Signal.prototype", "valueElements", allowed, R_REACTIVE},
    {"Signal.prototype", "observingElements", allowed, R_REACTIVE},
    // Reactor
    {"Reactor", "isNode", allowed, R_REACTIVE},
    {"Reactor", "tagOf", allowed, R_REACTIVE},
    {"Reactor", "kidsOf", allowed, R_REACTIVE},
    {"Reactor", "propsOf", allowed, R_REACTIVE},
    {"Reactor", "cloneOf", allowed, R_REACTIVE},
    {"Reactor", "classes", allowed, R_REACTIVE},
    {"Reactor", "signal", allowed, R_REACTIVE},
    {"Reactor", "computed", allowed, R_REACTIVE},
    {"Reactor", "effect", allowed, R_REACTIVE},
    // CSS
    {"CSS", "supports", allowed, R_CSS},
    {"CSS", "getComputedStyle", own, R_CSS},
    {"CSS", "set", own, R_CSS},
    // Clipboard
    {"Clipboard", "write", allowed, R_CLIPBOARD},
    {"Clipboard", "writeText", allowed, R_CLIPBOARD},
    // Audio.prototype
    {"Audio.prototype", "play", allowed, R_MEDIA},
    {"Audio.prototype", "stop", allowed, R_MEDIA},
    {"Audio.prototype", "pause", allowed, R_MEDIA},
    {"Audio.prototype", "resume", allowed, R_MEDIA},
    {"Audio.prototype", "progress", allowed, R_MEDIA},
    {"Audio.prototype", "volume", allowed, R_MEDIA},
    // Audio
    {"Audio", "load", own, R_MEDIA},
    // BigFloat.prototype
    {"BigFloat.prototype", "toString", allowed, R_VALUE},
    {"BigFloat.prototype", "valueOf", allowed, R_VALUE},
    {"BigFloat.prototype", "toPrecision", allowed, R_VALUE},
    {"BigFloat.prototype", "toFixed", allowed, R_VALUE},
    {"BigFloat.prototype", "toExponential", allowed, R_VALUE},
    // BigFloat
    {"BigFloat", "PI", allowed, R_VALUE},
    {"BigFloat", "LN2", allowed, R_VALUE},
    {"BigFloat", "MIN_VALUE", allowed, R_VALUE},
    {"BigFloat", "MAX_VALUE", allowed, R_VALUE},
    {"BigFloat", "EPSILON", allowed, R_VALUE},
    {"BigFloat", "parseFloat", allowed, R_VALUE},
    {"BigFloat", "isFinite", allowed, R_VALUE},
    {"BigFloat", "isNaN", allowed, R_VALUE},
    {"BigFloat", "abs", allowed, R_VALUE},
    {"BigFloat", "fpRound", allowed, R_VALUE},
    {"BigFloat", "floor", allowed, R_VALUE},
    {"BigFloat", "ceil", allowed, R_VALUE},
    {"BigFloat", "round", allowed, R_VALUE},
    {"BigFloat", "trunc", allowed, R_VALUE},
    {"BigFloat", "sqrt", allowed, R_VALUE},
    {"BigFloat", "acos", allowed, R_VALUE},
    {"BigFloat", "asin", allowed, R_VALUE},
    {"BigFloat", "atan", allowed, R_VALUE},
    {"BigFloat", "atan2", allowed, R_VALUE},
    {"BigFloat", "cos", allowed, R_VALUE},
    {"BigFloat", "exp", allowed, R_VALUE},
    {"BigFloat", "log", allowed, R_VALUE},
    {"BigFloat", "pow", allowed, R_VALUE},
    {"BigFloat", "sin", allowed, R_VALUE},
    {"BigFloat", "tan", allowed, R_VALUE},
    {"BigFloat", "sign", allowed, R_VALUE},
    {"BigFloat", "add", allowed, R_VALUE},
    {"BigFloat", "sub", allowed, R_VALUE},
    {"BigFloat", "mul", allowed, R_VALUE},
    {"BigFloat", "div", allowed, R_VALUE},
    {"BigFloat", "fmod", allowed, R_VALUE},
    {"BigFloat", "remainder", allowed, R_VALUE},
    // BigFloatEnv.prototype
    {"BigFloatEnv.prototype", "prec", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "expBits", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "rndMode", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "subnormal", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "invalidOperation", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "divideByZero", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "overflow", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "underflow", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "inexact", allowed, R_VALUE},
    {"BigFloatEnv.prototype", "clearStatus", allowed, R_VALUE},
    // BigFloatEnv
    {"BigFloatEnv", "prec", allowed, R_VALUE},
    {"BigFloatEnv", "expBits", allowed, R_VALUE},
    {"BigFloatEnv", "setPrec", allowed, R_VALUE},
    // BigDecimal.prototype
    {"BigDecimal.prototype", "toString", allowed, R_VALUE},
    {"BigDecimal.prototype", "valueOf", allowed, R_VALUE},
    {"BigDecimal.prototype", "toPrecision", allowed, R_VALUE},
    {"BigDecimal.prototype", "toFixed", allowed, R_VALUE},
    {"BigDecimal.prototype", "toExponential", allowed, R_VALUE},
    // BigDecimal
    {"BigDecimal", "add", allowed, R_VALUE},
    {"BigDecimal", "sub", allowed, R_VALUE},
    {"BigDecimal", "mul", allowed, R_VALUE},
    {"BigDecimal", "div", allowed, R_VALUE},
    {"BigDecimal", "mod", allowed, R_VALUE},
    {"BigDecimal", "round", allowed, R_VALUE},
    {"BigDecimal", "sqrt", allowed, R_VALUE},
    // Operators
    {"Operators", "create", allowed, R_VALUE},
    // @ostrel
    {"@ostrel", "$", own, R_DOC},
    {"@ostrel", "$$", own, R_DOC},
    {"@ostrel", "compileFile", allowed, R_SCRIPT},
    {"@ostrel", "compress", allowed, R_TEXT},
    {"@ostrel", "crc32", allowed, R_TEXT},
    {"@ostrel", "decode", allowed, R_TEXT},
    {"@ostrel", "decompress", allowed, R_TEXT},
    {"@ostrel", "devicePixels", allowed, R_SCREEN},
    {"@ostrel", "encode", allowed, R_TEXT},
    {"@ostrel", "fromBase64", allowed, R_TEXT},
    {"@ostrel", "import", allowed, R_SCRIPT},
    {"@ostrel", "md5", allowed, R_TEXT},
    {"@ostrel", "off", own, R_DOC},
    {"@ostrel", "offGlobalEvent", own, R_DOC},
    {"@ostrel", "on", own, R_DOC},
    {"@ostrel", "onGlobalEvent", own, R_WINDOW, W},
    {"@ostrel", "once", own, R_DOC},
    {"@ostrel", "parseValue", allowed, R_TEXT},
    {"@ostrel", "toBase64", allowed, R_TEXT},
    {"@ostrel", "unicode", allowed, R_TEXT},
    {"@ostrel", "uuid", allowed, R_TEXT},
    // @path
    {"@path", "basename", allowed, R_PATH},
    {"@path", "dirname", allowed, R_PATH},
    {"@path", "extname", allowed, R_PATH},
    {"@path", "format", allowed, R_PATH},
    {"@path", "isAbsolute", allowed, R_PATH},
    {"@path", "join", allowed, R_PATH},
    {"@path", "normalize", allowed, R_PATH},
    {"@path", "parse", allowed, R_PATH},
    {"@path", "relative", allowed, R_PATH},
    {"@path", "default", allowed, R_PATH},
    // @path.default
    {"@path.default", "basename", allowed, R_PATH},
    {"@path.default", "dirname", allowed, R_PATH},
    {"@path.default", "extname", allowed, R_PATH},
    {"@path.default", "format", allowed, R_PATH},
    {"@path.default", "isAbsolute", allowed, R_PATH},
    {"@path.default", "join", allowed, R_PATH},
    {"@path.default", "normalize", allowed, R_PATH},
    {"@path.default", "parse", allowed, R_PATH},
    {"@path.default", "relative", allowed, R_PATH},
    // @url
    {"@url", "URL", allowed, R_URL},
    {"@url", "fileURLToPath", allowed, R_URL},
    {"@url", "parse", allowed, R_URL},
    {"@url", "pathToFileURL", allowed, R_URL},
    // frame
    {"frame", "constructor", allowed, R_FRAME},
    // The controls' members, by their passports' names: a control's own
    // interface, on its own element; what one loads asks with the
    // control's document. Saving to a file is no member here.
    // lottie
    {"lottie", "speed", own, R_CONTROL},
    {"lottie", "loop", own, R_CONTROL},
    {"lottie", "forward", own, R_CONTROL},
    {"lottie", "playing", own, R_CONTROL},
    {"lottie", "duration", own, R_CONTROL},
    {"lottie", "markers", own, R_CONTROL},
    {"lottie", "frame", own, R_CONTROL},
    {"lottie", "frames", own, R_CONTROL},
    {"lottie", "position", own, R_CONTROL},
    {"lottie", "load", own, R_CONTROL},
    {"lottie", "play", own, R_CONTROL},
    {"lottie", "stop", own, R_CONTROL},
    {"lottie", "update", own, R_CONTROL},
    // vlist
    {"vlist", "firstVisibleItem", own, R_CONTROL},
    {"vlist", "lastVisibleItem", own, R_CONTROL},
    {"vlist", "firstVisibleItemIndex", own, R_CONTROL},
    {"vlist", "lastVisibleItemIndex", own, R_CONTROL},
    {"vlist", "firstBufferIndex", own, R_CONTROL},
    {"vlist", "lastBufferIndex", own, R_CONTROL},
    {"vlist", "itemsBefore", own, R_CONTROL},
    {"vlist", "itemsAfter", own, R_CONTROL},
    {"vlist", "itemsTotal", own, R_CONTROL},
    {"vlist", "slidingWindowSize", own, R_CONTROL},
    {"vlist", "navigate", own, R_CONTROL},
    {"vlist", "navigateTo", own, R_CONTROL},
    {"vlist", "advanceTo", own, R_CONTROL},
    {"vlist", "scrollBy", own, R_CONTROL},
    // scrollbar
    {"scrollbar", "position", own, R_CONTROL},
    {"scrollbar", "overscroll", own, R_CONTROL},
    {"scrollbar", "min", own, R_CONTROL},
    {"scrollbar", "max", own, R_CONTROL},
    {"scrollbar", "page", own, R_CONTROL},
    {"scrollbar", "step", own, R_CONTROL},
    {"scrollbar", "values", own, R_CONTROL},
    // video
    {"video", "isPlaying", own, R_CONTROL},
    {"video", "isEnded", own, R_CONTROL},
    {"video", "duration", own, R_CONTROL},
    {"video", "position", own, R_CONTROL},
    {"video", "height", own, R_CONTROL},
    {"video", "width", own, R_CONTROL},
    {"video", "renderingBox", own, R_CONTROL},
    {"video", "audioVolume", own, R_CONTROL},
    {"video", "audioBalance", own, R_CONTROL},
    {"video", "load", own, R_CONTROL},
    {"video", "unload", own, R_CONTROL},
    {"video", "play", own, R_CONTROL},
    {"video", "stop", own, R_CONTROL},
    {"video", "rewind", own, R_CONTROL},
    {"video", "renderingSite", own, R_CONTROL},
    // videoCoordinator
    {"videoCoordinator", "FPS", own, R_CONTROL},
    // form
    {"form", "submit", own, R_CONTROL},
    {"form", "reset", own, R_CONTROL},
    // select
    {"select", "options", own, R_CONTROL},
    {"select", "currentOption", own, R_CONTROL},
    {"select", "optionByValue", own, R_CONTROL},
    {"select", "showPopup", own, R_CONTROL},
    {"select", "hidePopup", own, R_CONTROL},
    // frameset
    {"frameset", "state", own, R_CONTROL},
    // terminal
    {"terminal", "rows", own, R_CONTROL},
    {"terminal", "columns", own, R_CONTROL},
    {"terminal", "caretRow", own, R_CONTROL},
    {"terminal", "caretColumn", own, R_CONTROL},
    {"terminal", "write", own, R_CONTROL},
    {"terminal", "read", own, R_CONTROL},
    {"terminal", "resize", own, R_CONTROL},
    {"terminal", "clear", own, R_CONTROL},
    {"terminal", "moveCaret", own, R_CONTROL},
    // textarea
    {"textarea", "selectionStart", own, R_CONTROL},
    {"textarea", "selectionEnd", own, R_CONTROL},
    {"textarea", "selectionText", own, R_CONTROL},
    {"textarea", "isStandalone", own, R_CONTROL},
    {"textarea", "selectAll", own, R_CONTROL},
    {"textarea", "selectRange", own, R_CONTROL},
    {"textarea", "removeText", own, R_CONTROL},
    {"textarea", "insertText", own, R_CONTROL},
    {"textarea", "appendText", own, R_CONTROL},
    // edit
    {"edit", "selectionStart", own, R_CONTROL},
    {"edit", "selectionEnd", own, R_CONTROL},
    {"edit", "selectionText", own, R_CONTROL},
    {"edit", "isStandalone", own, R_CONTROL},
    {"edit", "selectAll", own, R_CONTROL},
    {"edit", "selectRange", own, R_CONTROL},
    {"edit", "removeText", own, R_CONTROL},
    {"edit", "insertText", own, R_CONTROL},
    {"edit", "appendText", own, R_CONTROL},
    // history
    {"history", "length", own, R_CONTROL},
    {"history", "forwardLength", own, R_CONTROL},
    {"history", "back", own, R_CONTROL},
    {"history", "forward", own, R_CONTROL},
    {"history", "go", own, R_CONTROL},
    // masked
    {"masked", "groupsCount", own, R_CONTROL},
    {"masked", "currentGroup", own, R_CONTROL},
    {"masked", "mask", own, R_CONTROL},
    {"masked", "value", own, R_CONTROL},
    {"masked", "selectAll", own, R_CONTROL},
    {"masked", "selectGroup", own, R_CONTROL},
    {"masked", "setGroupValue", own, R_CONTROL},
    {"masked", "getGroupValue", own, R_CONTROL},
    {"masked", "groupType", own, R_CONTROL},
    // calendar
    {"calendar", "mode", own, R_CONTROL},
    {"calendar", "stepUp", own, R_CONTROL},
    {"calendar", "stepDown", own, R_CONTROL},
    // plaintext
    {"plaintext", "content", own, R_CONTROL},
    {"plaintext", "lines", own, R_CONTROL},
    {"plaintext", "selectionStart", own, R_CONTROL},
    {"plaintext", "selectionEnd", own, R_CONTROL},
    {"plaintext", "selectionText", own, R_CONTROL},
    {"plaintext", "isModified", own, R_CONTROL},
    {"plaintext", "selectAll", own, R_CONTROL},
    {"plaintext", "selectRange", own, R_CONTROL},
    {"plaintext", "insertLine", own, R_CONTROL},
    {"plaintext", "removeLine", own, R_CONTROL},
    {"plaintext", "appendLine", own, R_CONTROL},
    {"plaintext", "load", own, R_CONTROL},
    {"plaintext", "update", own, R_CONTROL},
    // richtext
    {"richtext", "url", own, R_CONTROL},
    {"richtext", "isModified", own, R_CONTROL},
    {"richtext", "body", own, R_CONTROL},
    {"richtext", "document", own, R_CONTROL},
    {"richtext", "load", own, R_CONTROL},
    {"richtext", "loadEmpty", own, R_CONTROL},
    {"richtext", "contentToSource", own, R_CONTROL},
    {"richtext", "sourceToContent", own, R_CONTROL},
    {"richtext", "contentToBytes", own, R_CONTROL},
    {"richtext", "bytesToContent", own, R_CONTROL},
    {"richtext", "update", own, R_CONTROL},
    // slider
    {"slider", "min", own, R_CONTROL},
    {"slider", "max", own, R_CONTROL},
    {"slider", "step", own, R_CONTROL},
    // xcall: the names the other controls answer, each on its own element
    // (video)
    {"xcall", "audioBalance", own, R_CONTROL},
    {"xcall", "audioVolume", own, R_CONTROL},
    {"xcall", "videoBox", own, R_CONTROL},
    {"xcall", "videoDuration", own, R_CONTROL},
    {"xcall", "videoHeight", own, R_CONTROL},
    {"xcall", "videoIsEnded", own, R_CONTROL},
    {"xcall", "videoIsPlaying", own, R_CONTROL},
    {"xcall", "videoLoad", own, R_CONTROL},
    {"xcall", "videoPlay", own, R_CONTROL},
    {"xcall", "videoPosition", own, R_CONTROL},
    {"xcall", "videoRewind", own, R_CONTROL},
    {"xcall", "videoStop", own, R_CONTROL},
    {"xcall", "videoUnload", own, R_CONTROL},
    {"xcall", "videoWidth", own, R_CONTROL},
    // (form)
    {"xcall", "reset", own, R_CONTROL},
    {"xcall", "submit", own, R_CONTROL},
    // (frameset)
    {"xcall", "framesetState", own, R_CONTROL},
    // (terminal)
    {"xcall", "clear", own, R_CONTROL},
    {"xcall", "moveCaret", own, R_CONTROL},
    {"xcall", "read", own, R_CONTROL},
    {"xcall", "resize", own, R_CONTROL},
    {"xcall", "write", own, R_CONTROL},
    // (date inputs)
    {"xcall", "now", own, R_CONTROL},
    {"xcall", "showPopup", own, R_CONTROL},
    {"xcall", "today", own, R_CONTROL},
    // (text editors)
    {"xcall", "appendText", own, R_CONTROL},
    {"xcall", "canCopy", own, R_CONTROL},
    {"xcall", "canCut", own, R_CONTROL},
    {"xcall", "canPaste", own, R_CONTROL},
    {"xcall", "canRedo", own, R_CONTROL},
    {"xcall", "canSelectAll", own, R_CONTROL},
    {"xcall", "canUndo", own, R_CONTROL},
    {"xcall", "clearSelection", own, R_CONTROL},
    {"xcall", "copy", own, R_CONTROL},
    {"xcall", "cut", own, R_CONTROL},
    {"xcall", "doCopy", own, R_CONTROL},
    {"xcall", "doCut", own, R_CONTROL},
    {"xcall", "doPaste", own, R_PASTE},
    {"xcall", "doRedo", own, R_CONTROL},
    {"xcall", "doSelectAll", own, R_CONTROL},
    {"xcall", "doUndo", own, R_CONTROL},
    {"xcall", "insertText", own, R_CONTROL},
    {"xcall", "paste", own, R_PASTE},
    {"xcall", "redo", own, R_CONTROL},
    {"xcall", "selectAll", own, R_CONTROL},
    {"xcall", "selectionEnd", own, R_CONTROL},
    {"xcall", "selectionStart", own, R_CONTROL},
    {"xcall", "selectionText", own, R_CONTROL},
    {"xcall", "setSelection", own, R_CONTROL},
    {"xcall", "undo", own, R_CONTROL},
    // (style bags)
    {"xcall", "activate", own, R_CONTROL},
    {"xcall", "deactivate", own, R_CONTROL},
    // (masked)
    {"xcall", "mask", own, R_CONTROL},
    {"xcall", "selectGroup", own, R_CONTROL},
    // (plaintext)
    {"xcall", "emptyDocument", own, R_CONTROL},
    {"xcall", "getContent", own, R_CONTROL},
    {"xcall", "setContent", own, R_CONTROL},
    // (slider)
    {"xcall", "max", own, R_CONTROL},
    {"xcall", "min", own, R_CONTROL},
    {"xcall", "sliderMax", own, R_CONTROL},
    {"xcall", "sliderMin", own, R_CONTROL},
    {"xcall", "sliderRange", own, R_CONTROL},
    {"xcall", "sliderStep", own, R_CONTROL},
    {"xcall", "step", own, R_CONTROL},
    // console (its class has no global name)
    {"Console.prototype", "log", allowed, R_CONSOLE},
    {"Console.prototype", "warn", allowed, R_CONSOLE},
    {"Console.prototype", "info", allowed, R_CONSOLE},
    {"Console.prototype", "error", allowed, R_CONSOLE},
    {"Console.prototype", "print", allowed, R_CONSOLE},
    {"Console.prototype", "out", allowed, R_CONSOLE},
    {"Console.prototype", "assert", allowed, R_CONSOLE},
    // markup
    {"markup", "include", own, R_ROAD},
    {"markup", "link", own, R_ROAD},
    {"markup", "img", own, R_ROAD},
    {"markup", "script", own, R_ROAD},
    {"markup", "frame", own, R_ROAD},
    {"markup", "a", own, R_ROAD},
    // style
    {"style", "@import", own, R_ROAD},
    {"style", "url()", own, R_ROAD},
    {"style", "@font-face", own, R_ROAD},
};

// The rows by "owner name", made once.
const std::unordered_map<std::string, const power*>& rows_by_key() {
    // Built on the first call and kept for the life of the program; C++ makes the set-up of a
    // local static happen once even when threads race for it. The lookup would otherwise search
    // well over a thousand rows for every member of a realm.
    static const std::unordered_map<std::string, const power*> rows = [] {
        std::unordered_map<std::string, const power*> m;
        // The key joins owner and name with a space: the row for close of Window.prototype becomes
        // "Window.prototype close". No owner or name in the table holds a space, so two different
        // pairs cannot give the same key. emplace does not overwrite: were a pair listed twice,
        // the first row would count and the later one would have no effect on lookups.
        for (const power& p : table) m.emplace(std::string(p.owner) + ' ' + p.name, &p);
        // The map holds pointers into `table`, which is static, and not copies of the rows.
        // Returning or moving the map therefore leaves those pointers good.
        return m;
    }();
    // A reference to the static map, so callers share one map and may keep iterators into it
    // across calls, as listed_power does between its two calls.
    return rows;
}

// The names of a bare engine context's global object: the language's own,
// which the list does not hold and which stay.
const std::unordered_set<std::string>& language_global_names(JSRuntime* rt) {
    // Made once, with the runtime of the first caller, and shared after that. This works because
    // the set holds plain copies of the names and nothing that belongs to a context or a runtime,
    // so it outlives the runtime that it was read from.
    static const std::unordered_set<std::string> names = [rt] {
        std::unordered_set<std::string> out;
        // A context made by JS_NewContext has the language's standard globals such as Object,
        // Array and Math and none that the application adds. Asking the engine is what keeps this
        // set right when the engine's own globals change; a list written by hand would have to
        // follow it.
        JSContext* bare = JS_NewContext(rt);
        // JS_NewContext answers null when it cannot make a context. The calls below need one, so
        // the function leaves here with no names collected.
        if (!bare) return out;
        // The engine hands out a counted reference to the global object; it is released by hand
        // below, before the context itself is freed.
        JSValue global = JS_GetGlobalObject(bare);
        JSPropertyEnum* list = nullptr;
        uint32_t count = 0;
        // Asks for string keys without JS_GPN_ENUM_ONLY, because the language's globals are mostly
        // not enumerable and would be missed otherwise. Zero means success; on failure the engine
        // has given no list, so there is nothing to free and the block is skipped whole.
        if (JS_GetOwnPropertyNames(bare, &list, &count, global, JS_GPN_STRING_MASK) == 0) {
            for (uint32_t i = 0; i < count; ++i) {
                // The conversion can fail and answer null, in which case this name is left out.
                // Building a std::string from null would be undefined behaviour.
                if (const char* n = JS_AtomToCString(bare, list[i].atom)) {
                    // Copies the text into the set. The pointer is good only until JS_FreeCString
                    // on the next line, so the copy has to come first.
                    out.emplace(n);
                    JS_FreeCString(bare, n);
                }
                // Outside the `if`, so that the atom is released also when its text could not be
                // had. The engine counts a reference for each entry of the list, and the caller
                // owns them.
                JS_FreeAtom(bare, list[i].atom);
            }
            // Frees the array itself, after its atoms: js_free knows nothing of the references
            // stored in it.
            js_free(bare, list);
        }
        // The order matters: the global object was obtained from this context and is given back
        // while the context still exists. The bare context is then freed as well, since nothing
        // but the copied names is needed from it.
        JS_FreeValue(bare, global);
        JS_FreeContext(bare);
        return out;
    }();
    // The same set for every realm. It tells names only; the objects behind them differ from realm
    // to realm, which is why globals() looks them up again in its own context.
    return names;
}

// Walks the realm as the list names it: a global function's statics under
// its name and its prototype as "name.prototype", an object's members under
// "owner.member". Each object is named by the first road that reaches it;
// the language's own objects are not walked.
class pruning {
public:
    // Keeps the bare pointer without taking a reference: the context has to outlive the walk. One
    // object serves one walk, because `seen` is filled as it goes and is not reset.
    explicit pruning(JSContext* ctx) : ctx(ctx) {}

    // Prepares `seen` and then starts the walk at the global object. The preparation has to be
    // finished first: members() stops at any object already in `seen`, and that is the means by
    // which the language's own objects are left alone.
    void globals() {
        hvalue global(JS_GetGlobalObject(ctx));
        // Marks the global object as walked before anything else. If a listed global such as
        // `self` or `window` holds this same object as its value, the walk stops there; without
        // the mark it would go over the global object again under the owner name "self", find no
        // rows for that owner and delete what it had just kept.
        seen.insert(JS_VALUE_GET_PTR(global.get()));
        // The names come from a bare context of the same engine, not from this realm, where the
        // language's globals and the application's can no longer be told apart.
        const std::unordered_set<std::string>& language = language_global_names(JS_GetRuntime(ctx));
        for (const std::string& n : language) {
            // Looked up in this realm, because the language's objects exist once per context: the
            // Array of the bare context is a different object from the Array here, and its address
            // would protect nothing. A name this realm lacks gives undefined and is passed over by
            // the next test.
            hvalue v(JS_GetPropertyStr(ctx, global.get(), n.c_str()));
            // Names such as NaN, Infinity and undefined hold no object, so there is nothing to
            // mark. A failed lookup lands here as well, as an exception value is no object.
            if (!JS_IsObject(v.get())) continue;
            // Put in by address, before the walk. A listed object may hold one of the language's
            // functions as a member; members() then returns at once and does not measure that
            // function's statics against a table that has no rows for them.
            seen.insert(JS_VALUE_GET_PTR(v.get()));
            // Math and JSON, for example, have no `prototype`; the lookup gives undefined there
            // and the next line does nothing.
            hvalue proto(JS_GetPropertyStr(ctx, v.get(), "prototype"));
            // The prototype is a separate object and needs its own mark. Suppose some listed
            // member led to Object.prototype: unmarked, it would be walked under that member's
            // name, hasOwnProperty would be found unlisted, and the whole realm would lose it.
            if (JS_IsObject(proto.get())) seen.insert(JS_VALUE_GET_PTR(proto.get()));
        }
        // A lookup above may have left an exception pending. Dropped here, once for the whole
        // loop, so that the walk starts with a clean state and does not pass the error on to the
        // next script.
        drop_exception(ctx);
        // The language's names are handed on as the ones to skip. This skip applies to the global
        // object alone; the nested calls pass null, so a member of a listed class that happens to
        // be called "Map" is still checked.
        members("global", global.get(), false, &language);
    }

private:
    // For any function value, be it a class or a plain method: script has no sharp line between
    // them. Walking Graphics gives the owners "Graphics.prototype" and "Graphics". For a plain
    // native method there is no `prototype`, and its statics are the usual length and name, so
    // nothing happens to it.
    void klass(const std::string& name, JSValueConst f) {
        hvalue proto(JS_GetPropertyStr(ctx, f, "prototype"));
        // `statics` is false here because on a prototype length and name are real members: the
        // table has rows such as `Element.prototype name` and `NodeList.prototype length`. With
        // true they would be passed over without being checked.
        if (JS_IsObject(proto.get())) members(name + ".prototype", proto.get(), false, nullptr);
        // Clears what the `prototype` lookup or the walk of the prototype may have left pending,
        // since the statics are walked next with further engine calls.
        drop_exception(ctx);
        // Walks the function object itself under the bare name, so that Graphics.Color is looked
        // up as owner "Graphics", member "Color". `statics` is true to spare the properties that
        // every function has.
        members(name, f, true, nullptr);
    }

    // Checks one object's own string-keyed members against the rows of `owner`: deletes the
    // unlisted ones, takes setters off the read-only ones and goes on into listed functions and
    // objects. It and klass() call each other; `seen` ends that recursion, cycles included.
    // `statics` says that `o` is a function seen as a holder of statics; `skip` names members to
    // leave untouched, or is null.
    void members(const std::string& owner, JSValueConst o, bool statics, const std::unordered_set<std::string>* skip) {
        // insert() tests and marks in one step. A second road to the same object ends here, so the
        // first owner name decides: if `Selection` and `Element.Selection` are one class, it must
        // be reached through Element first, as the table has its prototype rows under
        // "Element.Selection.prototype" alone. Roads are tried in the order the engine lists the
        // properties. The global object is exempt because globals() has marked it already; without
        // the exemption the walk would end before it began.
        if (owner != "global" && !seen.insert(JS_VALUE_GET_PTR(o)).second) return;
        JSPropertyEnum* list = nullptr;
        uint32_t count = 0;
        // Names are wanted whether enumerable or not, as native members are commonly hidden from
        // enumeration. The list is a snapshot taken before any change, so deleting members in the
        // loop does not disturb the iteration.
        if (JS_GetOwnPropertyNames(ctx, &list, &count, o, JS_GPN_STRING_MASK) < 0) {
            // The object stays as it is when its names cannot be listed. The exception is dropped
            // so that it does not surface later in unrelated script.
            drop_exception(ctx);
            return;
        }
        // Decided from the owner's name and kept in a bool, since it settles how the paths of the
        // nested owners begin.
        const bool global = owner == "global";
        // The prefix for nested owners. From the global object it is empty, so Graphics becomes
        // the owner "Graphics"; from there it is "Graphics.", which makes "Graphics.Color" and,
        // through klass(), "Graphics.Color.prototype". The table's owner names are spelled by this
        // rule.
        const std::string path = global ? std::string() : owner + '.';
        for (uint32_t i = 0; i < count; ++i) {
            // Borrowed from the list, which owns the reference until the loop at the end. The atom
            // identifies the property in the calls below; the text made from it serves for the
            // lookup in the table.
            JSAtom atom = list[i].atom;
            const char* text = JS_AtomToCString(ctx, atom);
            // Copied, because the engine's text is freed on the next line. If the conversion
            // failed, the name is empty; no row has an empty name, so such a member counts as
            // unlisted.
            std::string name = text ? text : "";
            // May be called with null: JS_FreeCString does nothing then, which is why the failed
            // conversion needs no branch of its own.
            JS_FreeCString(ctx, text);
            // `constructor` leads from a prototype back to its class, and no prototype has a row
            // for it: checked like other members, it would be deleted from every class. A
            // function's `prototype` is skipped for the same reason and because klass() walks it
            // under its own owner name. `continue` is free to leave early here, as the atoms are
            // released after the loop.
            if (name == "constructor" || (skip && skip->count(name)) ||
                (statics && (name == "length" || name == "name" || name == "prototype")))
                continue;
            // Filled by the engine on success alone, so its fields must not be read before the
            // result below is known.
            JSPropertyDescriptor d;
            // Takes the property's description instead of its value, so no getter runs: a native
            // getter called on a bare prototype could fail or have effects. Zero says that the
            // property is gone, below zero that the engine threw; in both cases there is nothing
            // to judge.
            if (JS_GetOwnProperty(ctx, &d, o, atom) <= 0) {
                drop_exception(ctx);
                continue;
            }
            // The engine hands out the three fields as references that the caller must release,
            // and these holders do that on every way out of the loop body, the `continue` lines
            // included. They also keep the value alive while its property is deleted or its
            // members are walked.
            hvalue value(d.value), getter(d.getter), setter(d.setter);
            // Tells a getter and setter pair from a plain value. In an accessor's description
            // `value` is undefined, and in a plain property's description `getter` and `setter`
            // are, so the tests below depend on knowing which kind it is.
            const bool accessor = (d.flags & JS_PROP_GETSET) != 0;
            // The accessor has to be ruled out first: its `value` is undefined and thus no object,
            // so without that test each unlisted getter would pass for a constant and stay in the
            // realm. A number such as BigFloat's MAX_VALUE, held as a plain property, is a
            // constant; a function or an object is not.
            const bool constant = !accessor && !JS_IsObject(value.get());
            // The exact pair is looked up, for example "Graphics.Color.prototype" and "r". There
            // is no fallback to a parent owner: a member that a class inherits is judged on the
            // object that holds it, so its row belongs under that object's name.
            const power* row = listed_power(tool::chars(owner.c_str(), owner.length()), tool::chars(name.c_str(), name.length()));
            // Constants are data of their owner, no power: they stay.
            if (!row && !constant) {
                // Removes the member from the realm itself, so scripts find it missing instead of
                // meeting a refusal. The removed object is neither walked nor marked in `seen`; if
                // another, listed road leads to it, it is walked there under that road's name.
                JS_DeleteProperty(ctx, o, atom, 0);
                continue;
            }
            // An unlisted constant ends here, untouched. Past this line `row` is set and may be
            // read. What follows goes into functions and objects held as plain values; a listed
            // accessor is not followed, as the description holds its getter and not its answer.
            // Classes behind getters therefore need a road of their own to be walked, as
            // Element.Style has through Element.
            if (!row) continue;
            // Redefines the accessor with the same getter and no setter. The flags mention just
            // these two, so the property's other attributes stay as they were. For
            // `Window.prototype state` a script can then read the state, while an assignment
            // throws a TypeError in strict code and is ignored in other code. The remaining rules
            // leave the property alone at this point: the row's existence is what keeps it.
            if (accessor && row->rule == power_rule::read && !JS_IsUndefined(setter.get()))
                JS_DefineProperty(ctx, o, atom, JS_UNDEFINED, getter.get(), JS_UNDEFINED,
                                  JS_PROP_HAS_GET | JS_PROP_HAS_SET);
            else if (JS_IsFunction(ctx, value.get()))
                klass(path + name, value.get());
            else if (JS_IsObject(value.get()))
                members(path + name, value.get(), false, nullptr);
            // Neither a failed redefinition nor anything left by the nested walk may stay pending:
            // the next turn of the loop makes engine calls of its own, and the pruning has no
            // caller that expects an exception.
            drop_exception(ctx);
        }
        // A loop of its own, since the one above leaves its body by `continue` in several places
        // and every atom has to be released whichever way was taken. It also keeps the atoms good
        // for the whole time in which the first loop uses them.
        for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, list[i].atom);
        // The array goes last, after the atoms stored in it. Both the array and the atoms are the
        // caller's to free after JS_GetOwnPropertyNames succeeds.
        js_free(ctx, list);
    }

    // Not owned. The engine allows a context to be used by one thread at a time, so the whole walk
    // belongs on the thread that runs this context.
    JSContext* ctx;
    // Addresses of the objects already walked or to be left alone: the global object, the
    // language's globals with their prototypes, and each object that members() has entered. They
    // are compared and never followed, and no reference is held through them. The set is shared by
    // all levels of the recursion, which is what makes the first road count across the whole
    // realm.
    std::unordered_set<void*> seen;
};

} // namespace

// The whole table in the order it is written, for callers that want to go through it instead of
// asking for one member. The rows are static and constant, so the slice stays good for the life of
// the program.
tool::slice<power> powers() { return tool::slice<power>(table, std::size(table)); }

const power* listed_power(tool::chars owner, tool::chars name) {
    // A tool::chars carries a length and may have a null start, which std::string must not be
    // given; the empty literal stands in for it. The length is passed on, so the text need not end
    // in a zero.
    std::string key(owner.start ? owner.start : "", owner.length);
    // Must be the separator that rows_by_key() uses, or no lookup would succeed. A table key holds
    // exactly one space, so an asked name that itself contains a space matches no row.
    key += ' ';
    key.append(name.start ? name.start : "", name.length);
    auto it = rows_by_key().find(key);
    // The pointer leads into the static table: callers may keep it and must not free it. The found
    // row still has to be read for its rule, since a row alone does not say that the use is free
    // of conditions.
    return it == rows_by_key().end() ? nullptr : it->second;
}

// Edits the realm in place, in one pass over what it holds at the moment of the call. Globals and
// members added afterwards are not checked, so the realm has to be filled before this is called
// and must not have run page scripts yet, which could have kept a reference to a member that is
// about to go.
void keep_listed(JSContext* ctx) { pruning(ctx).globals(); }

} // namespace qjs
