#pragma once
// The names of the editing commands that editors, the element's default key
// handling and menus share. Each is made once per process on first use; the
// functions hand out counted copies.
#include "tool/string.h"

namespace html {

tool::ustring cmd_navigate_forward();
tool::ustring cmd_navigate_backward();
tool::ustring cmd_edit_copy();
tool::ustring cmd_edit_cut();
tool::ustring cmd_edit_paste_text();
tool::ustring cmd_edit_paste();
tool::ustring cmd_edit_undo();
tool::ustring cmd_edit_redo();
tool::ustring cmd_edit_delete_word_prev();
tool::ustring cmd_edit_delete_line_start();
tool::ustring cmd_edit_delete_prev();
tool::ustring cmd_edit_delete_word_next();
tool::ustring cmd_edit_delete_line_end();
tool::ustring cmd_edit_delete_next();

} // namespace html
