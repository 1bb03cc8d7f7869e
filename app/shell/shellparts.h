#pragma once
// What the main window asks of the parts of the program built around it.
//
// The main window never names the sequence editor, the run chain, the print
// preview or the host windows: the object that owns them all hands it one
// IShellParts when it makes the main window. New editor windows come from
// NewEditorWindow(); the menu items that open a window of another part call
// the matching member. A main window made without parts opens no editor and
// leaves those menu items doing nothing.

class IEditorWindow;

class IShellParts {
public:
  virtual ~IShellParts() = default;

  // A new editor window; the main window takes ownership of its widget.
  virtual IEditorWindow *NewEditorWindow() = 0;

  // File > Print (the preview) and File > Print Setup.
  virtual void PrintPreview() {}
  virtual void PrintSetUp() {}
  // Tools > Options.
  virtual void Options() {}
  // An Add-Ins menu item; n is the add-in's position in the driver's AddIns,
  // from 1.
  virtual void AddIn(int n) {}
  // Run > Start and Run > Validate File.
  virtual void RunStart() {}
  virtual void ValidateFile() {}
};
