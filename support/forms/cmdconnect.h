#pragma once
// The Connect object of a command plug-in, and the root object of its
// module.
//
// Connect is the template of one command type: the driver creates one per
// plug-in, sets its ObjectParent and keeps it in CmdTemplates. Its ICmd
// members answer the plug-in's constants (cmdplugins.h); Form hands out the
// library's single shared form and ObjectParent keeps the driver object.
//
// Writing a command plug-in (one .cpp besides the form):
//
//   #include "cmdconnect.h"
//   #include "frmcmd.h"            // namespace aspirate { class frmCmd; }
//
//   using Connect = CmdConnect<aspirate::frmCmd, CmdPlugin::Aspirate>;
//
//   class AspirateModule : public QObject, public CmdModule<Connect> {
//     Q_OBJECT
//     Q_PLUGIN_METADATA(IID ComponentModule_iid)
//     Q_INTERFACES(ComponentModule)
//   };
//   #include "connect.moc"
//
// and in its CMakeLists.txt, as every command folder does, the form and logic
// in a static library the tests drive and the module over connect.cpp (see
// plugins/commands/aspirate/CMakeLists.txt).
//
// The form (usually derived from CmdFormBase, cmdformbase.h) must be
// default-constructible; when it has `FormLoadResult Load()` Connect runs it
// once, right after creating the form. Keep the form's class in a namespace
// of its own plug-in, so two plug-ins never share a class name.
//
// The form. All Connect objects of a library share one form: the first
// creation makes and loads it, later ones take the same object, and it is
// unloaded (destroyed) when the last Connect of the library is released.
//
// A form that does not load: instrument commands and the external procedure
// file go on with the form as far as it came; the other intrinsic commands
// are not created (Create gives no object, and the module hands the factory
// no object), and the reason is written to the warning log.

#include "cmdplugins.h"
#include "componentfactory.h"
#include "formloadresult.h"
#include "icmd.h"
#include "icmdform.h"

#include <QtGlobal>

#include <concepts>
#include <memory>
#include <type_traits>

template <class FormT, CmdPlugin Id> class CmdConnect final : public ICmd {
  static_assert(std::is_base_of_v<ICmdForm, FormT>, "a command form implements ICmdForm");
  struct Token {};

public:
  static constexpr const CmdPluginInfo &Info = CmdPluginRow(Id);

  // A new Connect over the library's shared form (made and loaded when
  // there is none), or nullptr when the form did not load and the plug-in
  // does not carry on without it.
  static std::shared_ptr<CmdConnect> Create() {
    std::shared_ptr<FormT> form = shared_.lock();
    if (!form) {
      form = std::make_shared<FormT>();
      const FormLoadResult loaded = LoadForm(*form);
      if (!loaded.Loaded && !Info.IgnoresFormFailure()) {
        qWarning("%s: the command form did not load: %s", Info.Library.data(), qPrintable(loaded.Error));
        return nullptr;
      }
      shared_ = form;
    }
    return std::make_shared<CmdConnect>(Token{}, std::move(form));
  }

  CmdConnect(Token, std::shared_ptr<FormT> form) : form_(std::move(form)) {}

  bool CanTest() const override { return false; }
  bool Children() const override { return Info.Children; }
  qint16 ChildType() const override { return Info.ChildType; }
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  bool Intrinsic() const override { return Info.Intrinsic; }
  QString Key() const override { return Info.KeyText(); }
  qint16 ParentType() const override { return Info.ParentType; }
  bool Root() const override { return Info.Root; }
  std::shared_ptr<ICmds> ObjectParent() const override { return objectParent_; }
  void setObjectParent(const std::shared_ptr<ICmds> &parent) override {
    objectParent_ = parent;
    // A form that watches the instrument link itself (the tip commands'
    // operator prompt) learns of the driver here.
    if constexpr (requires(FormT & form) { form.setObjectParent(parent); })
      form_->setObjectParent(parent);
  }
  QString ModuleName() const override { return Info.ModuleNameText(); }
  bool GlobalValues() const override { return Info.GlobalValues; }

  // The form this object hands out, with its own type.
  std::shared_ptr<FormT> SharedForm() const { return form_; }

private:
  static FormLoadResult LoadForm(FormT &form) {
    if constexpr (requires {
                    { form.Load() } -> std::convertible_to<FormLoadResult>;
                  })
      return form.Load();
    else
      return FormLoadResult::Ok();
  }

  // The library's one form, held weakly so it goes with the last Connect.
  // One per plug-in module: each module has its own instantiation.
  inline static std::weak_ptr<FormT> shared_;

  std::shared_ptr<FormT> form_;
  std::shared_ptr<ICmds> objectParent_;
};

// The module side of a plug-in's root object: hands the component factory a
// fresh Connect on each request. The root class itself (QObject, Q_OBJECT,
// Q_PLUGIN_METADATA, Q_INTERFACES) must be written in the plug-in's own
// source, because moc does not see through templates or macros.
template <class ConnectT> class CmdModule : public ComponentModule {
public:
  std::shared_ptr<Component> CreateConnect() override { return ConnectT::Create(); }
};
