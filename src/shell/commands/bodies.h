// The bodies of the program's commands, one per command, defined in the file of their topic.
#pragma once

#include "framework/ipc.h"
#include "shell/shell.h"

namespace shell::cmd {

#define TARVO_COMMAND(name) void name(Shell& shell, fw::IpcCall& call)

// Quick shell commands.
TARVO_COMMAND(app_info);
TARVO_COMMAND(tab_list);
TARVO_COMMAND(doc_state);
TARVO_COMMAND(take_open_files);
TARVO_COMMAND(read_open_file);
TARVO_COMMAND(system_fonts);
TARVO_COMMAND(reveal);
TARVO_COMMAND(win_control);
TARVO_COMMAND(test_report);
TARVO_COMMAND(print_page);
TARVO_COMMAND(tab_select);
TARVO_COMMAND(sync_scroll);
// Native menu model.
TARVO_COMMAND(menu_set);
TARVO_COMMAND(menu_state);
// Fonts and files.
TARVO_COMMAND(font_bytes);
TARVO_COMMAND(stage_file);
TARVO_COMMAND(pick_files);
TARVO_COMMAND(save_file);
TARVO_COMMAND(install_update);
// Tabs across windows and the drag ghost.
TARVO_COMMAND(new_window);
TARVO_COMMAND(tab_new);
TARVO_COMMAND(tab_close);
TARVO_COMMAND(tab_move);
TARVO_COMMAND(tab_detach);
TARVO_COMMAND(tab_to_window);
TARVO_COMMAND(drag_ghost);
// Protected documents.
TARVO_COMMAND(mip_info);
TARVO_COMMAND(mip_config);
TARVO_COMMAND(mip_signout);
TARVO_COMMAND(mip_open);
TARVO_COMMAND(mip_data);
TARVO_COMMAND(mip_save);
TARVO_COMMAND(mip_close);
TARVO_COMMAND(mip_shield);

#undef TARVO_COMMAND

}  // namespace shell::cmd
