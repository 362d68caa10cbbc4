// The text editor as the builder's command 9: the builder's text, preferences and flags go in,
// and the editor's requests (take the text, add or edit parameters, check, help) go to the
// builder. The editor's OK returns 1 only when the builder took the text.
#include "zbqry01/builder/bld_editor_host.h"

#include "zbqry01/builder/bld_editor.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_tools.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/query/qry_check.h"

namespace {

constexpr int32_t kEditorParamNameSize = 80;

EditorHost editorHostOf(QueryBuilder& builder) {
  const uint16_t flags = bldRun().flags;
  EditorHost host;
  host.sqlText = builder.SqlText().Data() != nullptr ? builder.SqlText().Data() : "";
  host.understood = builder.Understood();
  host.largeIcons = builder.LargeIcons();
  host.noParameters = (flags & kSqlBldFlagNoParameters) != 0;
  host.refuseFieldAliases = (flags & kSqlBldFlagNoFieldAliases) != 0;
  host.mainWindow = builder.Window();
  host.font = builder.Font();
  host.apply = [&builder](const char* text, win::HWND editor) { return builder.ApplySqlText(text, false, editor); };
  host.addParameter = [&builder](win::HWND) {
    char name[kEditorParamNameSize] = {};
    if (builder.Model().params.AddParameter(builder.Env(), name, kEditorParamNameSize, 0) == 0) return std::string();
    return std::string(name);
  };
  host.hasParameters = [&builder] { return builder.Model().params.Count() > 0; };
  host.editParameters = [&builder](win::HWND editor) { builder.EditParameters(editor); };
  host.validate = [&builder](const char* text, bool refuseAliases, win::HWND editor) {
    QueryEnv env = builder.Env();
    env.window = editor;
    return qryValidateWithDatabase(env, text, refuseAliases);
  };
  host.setHelpContext = [](uint16_t context) { bldRun().helpContext = context; };
  host.showHelp = [](win::HWND window) {
    bldShowHelp(window, kStrHelpFile, 0, win::HELP_CONTEXT, bldRun().helpContext);
  };
  return host;
}

int bldEditTextCommand(QueryBuilder& builder, uint16_t) {
  EditorHost host = editorHostOf(builder);
  return bldRunTextEditor(host) == 1 ? 1 : 0;
}

}  // namespace

void bldRegisterBarsAndEditor(win::HINSTANCE instance) {
  bldRegisterBarClasses(instance);
  bldRegisterEditorClass(instance);
  // A dialog put in place of the editor before the library's start stays.
  if (const BldCommandDialog before = bldSetCommandDialog(kCmdEditText, &bldEditTextCommand); before != nullptr)
    bldSetCommandDialog(kCmdEditText, before);
}
