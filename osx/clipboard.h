#pragma once
// The system clipboard of html::clipboard (html/view/clipboard.h) over the
// desktop back end's clipboard, and the conversions between a drag's
// offer and a clipboard data object.
//
// Targets: text goes out as "UTF8_STRING" and "text/plain;charset=utf-8"
// (the older "STRING", "TEXT" and "text/plain" are read too); HTML as
// "text/html", plain UTF-8 (a UTF-16 byte-order mark is honoured in
// reading); a link as a "text/uri-list" of one URL that is not a file, its
// caption as the text; files as a "text/uri-list" of "file:" URLs and the
// file managers' "x-special/gnome-copied-files"; images go out as
// "image/png" and are read from any image target the image decoders take.
#include "html/view/clipboard.h"
#include "platform/desktop/window.h"

namespace osx {

// Makes the desktop back end's clipboard the system clipboard. The
// application does it when it starts; tests without one call it themselves.
void install_clipboard();

// The data a drag over a window carries: a text item when it offers text,
// always a file list (of "file://" + path strings, maybe empty), and an
// image item when it offers an image (without an image when decoding fails).
tool::handle<html::clipboard::data> get_clipboard_data(const desktop::transfer_list& offer);
// What a data object offers, item by item (text, HTML, files, image and
// links); false when no item gave anything.
bool set_clipboard_data(html::clipboard::data* d, desktop::transfer_list& offer);

// The URLs of a "text/uri-list": one a line (CR LF or LF), comments ("#")
// and blank lines left out, surrounding white space trimmed.
void parse_uri_list(tool::bytes in, tool::array<tool::string>& out);
// The local path of a "file:" URL; empty for any other URL or a bad one.
tool::ustring path_of_file_url(tool::chars url);

} // namespace osx
