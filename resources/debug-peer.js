// The debugger's peer: it runs first in every document of a debug window and
// writes one debug line for each resource of the document as it arrives (the
// document itself first), with its URL and status. Errors keep their default
// report, and it sets no breakpoints: no debugger front end talks to it.
import { setResourceArrivalHandler } from "@debug";

setResourceArrivalHandler(response => {
    console.log("resource %s %d", response.url, response.status);
});
