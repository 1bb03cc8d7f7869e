#pragma once
// The shell every add-in tool is built on: its Connect (AddInConnect), the
// root object of its module (AddInModule) and the form's common members
// (AddInFormBase).
//
// Writing an add-in (one .cpp besides the form):
//
//   #include "addinshell.h"
//   #include "frmaddin.h"             // namespace labwareeditor { class frmAddIn; }
//
//   class LabwareEditorModule : public QObject, public AddInModule<labwareeditor::frmAddIn> {
//     Q_OBJECT
//     Q_PLUGIN_METADATA(IID ComponentModule_iid)
//     Q_INTERFACES(ComponentModule)
//   };
//   #include "connect.moc"
//
// Connect. Creating it loads the form (the form's constructor builds the
// page and sets its captions); Caption is the form's window title and Form
// hands the form out. Releasing the last Connect drops the form. When the
// host releases the form (ObjectParent set to none) the form counts as
// unloaded: the next Form or Caption loads a fresh one, as a tool opened
// again starts from its stored state.
//
// The form. A tool's form derives from AddInFormBase, builds its controls
// under Frame() and sets its window title (the tool's name in the Add-Ins
// menu). The host wires it (ObjectParent, FormParent), embeds Frame(), then
// calls LoadDefaults; SaveChanges is the host's OK. What the host offers is
// reached through the host interfaces (hostinterfaces.h); a host without
// one makes the call do nothing.

#include "componentfactory.h"
#include "iaddin.h"
#include "languagestrings.h"
#include "messagerouter.h" // AnswerInLog

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class ICmds;
class QLineEdit;
class QPushButton;

class AddInFormBase : public QWidget, public IAddInForm {
public:
  // What setting ObjectParent to none does to the instrument link of the
  // old object: the tools that never open it leave it alone.
  enum class LinkOnRelease { Leave, Close };

  AddInFormBase(qint32 helpContextId, LanguageStrings strings, LinkOnRelease link);
  ~AddInFormBase() override;

  // IAddInForm
  void setObjectParent(const std::shared_ptr<ICmds> &cmds) override;
  void setFormParent(QObject *host) override;
  // The page, its edit boxes, lists and the like named for a screen reader
  // by the captions beside them (those a tool built since too).
  QWidget *Frame() override;
  // The page, for lookups that must not change the form.
  QWidget *PageFrame() const { return picFrame_; }
  // No platform window handle: the host embeds the page as a plain widget,
  // and asking for a handle would turn it into a native window.
  qint32 hwnd() const override { return 0; }
  qint32 HelpContextID() const override { return helpContextId_; }
  bool ShowButtons() const override { return showButtons_; }
  bool ShowStatusBar() const override { return showStatusBar_; }

  QObject *FormParent() const { return formParent_.data(); }
  const std::shared_ptr<ICmds> &ObjectParent() const { return objectParent_; }
  const LanguageStrings &Strings() const { return strings_; }
  QString LoadLanguageString(int number) const { return strings_.LoadLanguageString(number); }

  // True while the form loads and while it fills its page from the file:
  // the changes that makes are not the operator's.
  bool Loading() const { return loading_ > 0; }
  // Marks the host changed, unless there is no host or the form is loading.
  void SetChanged();
  // Writes the host's changed flag, status panel and close guard.
  void SetHostChanged(bool changed);
  void SetStatusText(const QString &text);
  void SetDisableClose(bool disable);

  // Asks the operator through the driver given as ObjectParent (logged,
  // and answered by an automation client when one is connected), or in a
  // message box when there is no driver. Returns the button chosen.
  qint16 ShowMessageDialogue(const QString &prompt, qint16 buttons, const QString &title,
                             AnswerInLog answer = AnswerInLog::Name);

  // Element `index` of the page's button array cmdButton (looked up in the
  // page, which the host window holds while it shows it), or nullptr.
  QPushButton *cmdButton(int index) const;
  // Makes `box` hold only what `clean` leaves of the operator's typing; the
  // caret stays where the typing left it.
  static void CleanTyping(QLineEdit *box, std::function<QString(const QString &)> clean);
  // Tells the operator that `what` (e.g. "The labware library") could not be
  // saved to Pellion.ini and why: in a message box and the status panel.
  // Returns the text shown.
  QString ReportWriteFailure(const QString &what);

  // The guard of the tools that move the instrument: while a run executes
  // (as the host tells) the operator is told so and the result is true; the
  // caller then sends nothing.
  bool RefuseDuringRun();

  // Set by Connect: run when the host releases the form.
  void setUnloadHandler(std::function<void()> handler) { unload_ = std::move(handler); }

protected:
  // Holds Loading for the life of the object.
  class LoadingScope {
  public:
    explicit LoadingScope(AddInFormBase &form) : form_(form) { ++form_.loading_; }
    ~LoadingScope() { --form_.loading_; }
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;

  private:
    AddInFormBase &form_;
  };

  void setShowButtons(bool show) { showButtons_ = show; }
  void setShowStatusBar(bool show) { showStatusBar_ = show; }
  // Sets the captions of the form's controls and the form's title from its
  // string table (string 101 as the title when the table has it).
  void LoadLanguage();

private:
  class FrameClickFilter;

  qint32 helpContextId_;
  LanguageStrings strings_;
  LinkOnRelease link_;
  bool showButtons_ = true;
  bool showStatusBar_ = true;
  int loading_ = 0;
  QWidget *picFrame_;
  QPointer<FrameClickFilter> clickFilter_;
  QPointer<QObject> formParent_;
  std::shared_ptr<ICmds> objectParent_;
  std::function<void()> unload_;
};

// The Connect of an add-in: creates and holds the tool's form.
template <class FormT> class AddInConnect final : public IAddIn {
  static_assert(std::is_base_of_v<AddInFormBase, FormT>, "an add-in form derives from AddInFormBase");

public:
  AddInConnect() { LoadedForm(); }
  ~AddInConnect() override {
    if (form_)
      form_->setUnloadHandler({});
  }
  AddInConnect(const AddInConnect &) = delete;
  AddInConnect &operator=(const AddInConnect &) = delete;

  std::shared_ptr<IAddInForm> Form() override { return LoadedForm(); }
  QString Caption() const override { return const_cast<AddInConnect *>(this)->LoadedForm()->windowTitle(); }

  // The form with its own type, loading it when needed.
  std::shared_ptr<FormT> LoadedForm() {
    if (!form_ || unloaded_) {
      if (form_)
        form_->setUnloadHandler({});
      unloaded_ = false;
      form_ = std::make_shared<FormT>();
      // The form is only marked here: it may still be inside the call that
      // released it, and the host drops its own reference afterwards.
      form_->setUnloadHandler([this] { unloaded_ = true; });
    }
    return form_;
  }

private:
  std::shared_ptr<FormT> form_;
  bool unloaded_ = false;
};

// The module side of an add-in's root object: a fresh Connect per request.
template <class FormT> class AddInModule : public ComponentModule {
public:
  std::shared_ptr<Component> CreateConnect() override { return std::make_shared<AddInConnect<FormT>>(); }
};
