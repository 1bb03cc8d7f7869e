#pragma once
// The seam through which the main window's menu items reach the windows that
// other parts of the program build: print preview and printer set-up, the
// options window, the add-in windows and the run and validate chain.
//
// Each is a function that a later part registers once with
// SetShellHostActions(); until then the menu item does nothing. They are
// called from frmMain's named slots (mnuFilePrint_Click,
// mnuFilePrintSetUp_Click, mnuToolsOptions_Click, mnuAddInOption_Click,
// mnuRunStart_Click, mnuRunValidateFile_Click) with the main window; the
// window they open registers itself with frmMain::RegisterWindow() so that
// it is listed in the Window menu, and uses frmMain::ActiveEditor() for the
// document it works on.

#include <functional>

class frmMain;

struct ShellHostActions {
  std::function<void(frmMain &)> PrintPreview;
  std::function<void(frmMain &)> PrintSetUp;
  std::function<void(frmMain &)> Options;
  // n: the add-in's position in the driver's AddIns, from 1.
  std::function<void(frmMain &, int n)> AddIn;
  std::function<void(frmMain &)> RunStart;
  std::function<void(frmMain &)> ValidateFile;
};

void SetShellHostActions(ShellHostActions actions);
const ShellHostActions &HostActions();
