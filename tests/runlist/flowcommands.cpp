/*
 * Builds small edited sequences and expands them into run lists, using loaded plug-in forms beside
 * simple doubles. Sequence keeps a reference to FlowCommands, which must outlive it, and asks
 * FormOf for the form behind each new record. The Add methods fill the shared doc, whose NextKey
 * numbers depend on the order of the calls. BuildRunList then puts the global values back to their
 * start and expands doc into a fresh run list. Building also writes into doc, where the Move
 * counter and the current values change.
 */
#include "flowcommands.h"

#include "componentfactory.h"
#include "conversions.h"

#include <optional>

namespace {

std::optional<double> NumberOf(const QVariant &value) {
  if (!value.isValid())
    return std::nullopt;
  if (value.typeId() == QMetaType::Bool)
    return value.toBool() ? -1.0 : 0.0;
  if (value.typeId() == QMetaType::QString)
    return conv::LocaleNumber(value.toString());
  bool ok = false;
  const double number = value.toDouble(&ok);
  return ok ? std::optional<double>(number) : std::nullopt;
}

bool IsTrue(const QVariant &value) {
  if (value.typeId() == QMetaType::QString)
    return conv::ToBoolean(value.toString()).value_or(false);
  return NumberOf(value).value_or(0) != 0;
}

bool IsTrue(const Fields &record, const QString &key) { return IsTrue(record.Value(key)); }

// Children of parentKey that take part in runs, in document order.
QStringList SelectedChildren(const CmdFields &doc, const QString &parentKey) {
  // The keys are collected before the caller expands anything, so its loop walks a list of its own
  // and not the document's children.
  QStringList keys;
  for (const auto &child : doc.Children(parentKey))
    if (child->Selected)
      keys.append(child->Key);
  return keys;
}

} // namespace

// ---- TestForm ---------------------------------------------------------------

void TestForm::AddFields(CmdFields &doc, const QString &sKey) {
  const auto record = doc.Item(sKey);
  if (!record)
    return;
  // An ASPIRATE record without txtVolume gets 50.0, and a second call changes nothing.
  // std::as_const keeps the loop from detaching the shared QList.
  for (const auto &field : std::as_const(defaults_))
    if (!record->Item(field.key))
      record->Add(field.value, field.key);
}

// The entry first gets the form's defaults, and the copy then lays the edited values over them, so
// the order matters. If doc has no sKey, the entry stays in the run list with its defaults. The
// empty parent key leaves the entry without a parent.
std::shared_ptr<Fields> TestForm::AddEntry(CmdFields &doc, CmdFields &run, const QString &sKey,
                                           const QString &entryKey) {
  const auto entry = run.AddFields(this, QString(), entryKey);
  if (const auto source = doc.Item(sKey))
    CmdFields::Copy(*source, *entry);
  return entry;
}

// ASPIRATE.4 becomes ASPIRATE.4.3 when the run list's next number is 3. The added number keeps
// entries apart when a loop or repeated call expands the same command again.
std::shared_ptr<Fields> OrdinaryForm::AddToList(ICmds *, CmdFields &doc, CmdFields &run, const QString &sKey, bool &) {
  return AddEntry(doc, run, sKey, sKey + u'.' + QString::number(run.NextKey()));
}

MoveForm::MoveForm() : TestForm({{"txtWells", QString("A1")}, {"CurrentIndex", QVariant::fromValue<qint16>(0)}}) {}

// The reset comes before the copy and the increment after it, so an entry carries the index from
// before its own step. After a reset, three entries hold 0, 1 and 2 and the edited command is left
// at 3. Without a reset, the next build goes on from there.
std::shared_ptr<Fields> MoveForm::AddToList(ICmds *, CmdFields &doc, CmdFields &run, const QString &sKey,
                                            bool &bResetHidden) {
  const auto source = doc.Item(sKey);
  if (bResetHidden && source)
    source->SetValue("CurrentIndex", QVariant::fromValue<qint16>(0));
  const auto entry = AddEntry(doc, run, sKey, sKey + u'.' + QString::number(run.NextKey()));
  if (source)
    source->SetValue("CurrentIndex",
                     QVariant::fromValue<qint16>(static_cast<qint16>(source->Value("CurrentIndex").toInt() + 1)));
  return entry;
}

// The global values are read before the call is forwarded, so the record shows what the script
// started with. A pass that leaves txtReturnValue unchanged is forwarded but not recorded.
QString RecordingScriptForm::Execute(CmdFields &list, const QString &sKey, bool bTestMode) {
  const auto entry = list.Item(sKey);
  const QVariant before = entry ? entry->Value("txtReturnValue") : QVariant();
  QStringList values;
  for (const auto &record : list)
    if (record->Key.startsWith("GLOBALVALUE."))
      values.append(record->Key.mid(12) + u'=' + record->Value("HIDDEN:CurrentValue").toString());
  const QString text = ForwardingForm::Execute(list, sKey, bTestMode);
  if (entry && entry->Value("txtReturnValue") != before)
    runs.append({sKey, values.join(u',')});
  return text;
}

// ---- FlowCommands -------------------------------------------------------------

FlowCommands::FlowCommands() {
  auto &templates = *cmds.CmdTemplates();
  const auto add = [&](const QString &key, std::shared_ptr<ICmdForm> form, TestCmd::Shape shape) {
    templates.Add(std::make_shared<TestCmd>(key, std::move(form), shape));
  };
  using namespace cmdtype;
  const TestCmd::Shape command{.globalValues = true};
  // These plug-ins are registered as they are. The assign and script commands further down are
  // wrapped in recording forms instead, so their key and place in the tree have to be given by
  // hand.
  for (const char *module :
       {"OBMainSequence", "OBSubRoutineSection", "OBSubRoutine", "OBBranchTo", "OBRepeatLoop", "OBGlobalValue"}) {
    const QString name = QString::fromLatin1(module) + QStringLiteral(".Connect");
    if (auto cmd = ComponentFactory::CreateAs<ICmd>(name))
      templates.Add(cmd);
    else
      missing.append(name);
  }
  assignTemplate = ComponentFactory::CreateAs<ICmd>(QStringLiteral("OBGlobalValueAssign.Connect"));
  if (assignTemplate) {
    assign = std::make_shared<RecordingAssignForm>(assignTemplate->Form());
    add("GLOBALVALUEASSIGN", assign, {.childType = AssignChild, .parentType = GlobalAssign});
  } else {
    // A module that fails to load is noted and the constructor goes on, so Loaded() must be
    // checked before its template is relied on.
    missing.append(QStringLiteral("OBGlobalValueAssign.Connect"));
  }
  scriptTemplate = ComponentFactory::CreateAs<ICmd>(QStringLiteral("OBScriptFileExecute.Connect"));
  if (scriptTemplate) {
    script = std::make_shared<RecordingScriptForm>(scriptTemplate->Form());
    add("SCRIPTFILEEXECUTE", script, command);
  } else {
    missing.append(QStringLiteral("OBScriptFileExecute.Connect"));
  }
  add("ASPIRATE", std::make_shared<OrdinaryForm>(QList<TestForm::FieldDefault>{{"txtVolume", 50.0}}), command);
  add("DISPENSE", std::make_shared<OrdinaryForm>(QList<TestForm::FieldDefault>{{"txtVolume", 50.0}}), command);
  add("MOVE", std::make_shared<MoveForm>(), command);
}

// Gives null for an unregistered key. The returned pointer does not own the form: it relies on the
// registered command holding it, as TestCmd does in form_.
ICmdForm *FlowCommands::FormOf(const QString &templateKey) const {
  const auto cmd = const_cast<RecordingDriver &>(cmds).CmdTemplates()->Item(templateKey);
  return cmd ? cmd->Form().get() : nullptr;
}

// ---- Sequence -----------------------------------------------------------------

Sequence::Sequence(const FlowCommands &commands) : commands_(commands) {
  // The order fixes the keys MAINSEQUENCE.1 and SUBROUTINESECTION.2, which other methods and the
  // tests use as literals.
  Add("MAINSEQUENCE", QString());
  Add("SUBROUTINESECTION", QString());
}

QString Sequence::Add(const QString &templateKey, const QString &parentKey, bool selected) {
  const QString key = templateKey + u'.' + QString::number(doc.NextKey());
  const auto record = doc.Add(commands_.FormOf(templateKey), parentKey, key);
  record->Selected = selected;
  if (templateKey == "SCRIPTFILEEXECUTE") {
    // ORBELLE_FIXTURES_DIR must expand to a string literal, because it is joined to "/scripts" at
    // compile time.
    record->SetValue("txtFilePath", QStringLiteral(ORBELLE_FIXTURES_DIR "/scripts"));
    record->SetValue("txtFilename", "calc.js");
    record->SetValue("cboLanguage", "Microsoft JScript");
    record->SetValue("cboProcedure", "Tally");
    record->SetValue("cboReturn", "Numeric");
  }
  return key;
}

QString Sequence::AddLoop(int count, const QString &parentKey, bool resetCounter) {
  const QString key = Add("REPEATLOOP", parentKey);
  // The count is narrowed to qint16, so 32767 is the largest that keeps its value.
  doc.Item(key)->SetValue("txtLoop", QVariant::fromValue<qint16>(static_cast<qint16>(count)));
  doc.Item(key)->SetValue("chkResetCounter", resetCounter);
  return key;
}

QString Sequence::AddProcedure(const QString &name) {
  const QString key = Add("SUBROUTINE", "SUBROUTINESECTION.2");
  doc.Item(key)->SetValue("txtName", name);
  doc.Item(key)->Text = "Procedure " + name;
  return key;
}

QString Sequence::AddCall(const QString &procedureKey, const QString &parentKey) {
  const QString key = Add("BRANCHTO", parentKey);
  const auto procedure = doc.Item(procedureKey);
  // For Pump as SUBROUTINE.3 the path is "/SUBROUTINESECTION.2/SUBROUTINE.3/TEXT.Procedure Pump".
  // The text is taken now, so renaming the procedure later leaves the call unchanged. An unknown
  // key still gives a path, ending in "TEXT.".
  doc.Item(key)->SetValue("cboList", "/SUBROUTINESECTION.2/" + procedureKey + "/TEXT." +
                                         (procedure ? procedure->Text : QString()));
  return key;
}

QString Sequence::AddGlobal(const QString &name, double startValue, const QString &parentKey) {
  const QString key = "GLOBALVALUE." + name;
  const auto record = doc.Add(commands_.FormOf("GLOBALVALUE"), parentKey, key);
  record->Selected = true;
  record->SetValue("txtName", name);
  record->SetValue("txtCaption", name);
  record->SetValue("cboValueType", QStringLiteral("Numeric"));
  record->SetValue("HIDDEN:StartValue", static_cast<float>(startValue));
  record->SetValue("HIDDEN:CurrentValue", static_cast<float>(startValue));
  // BuildRunList finds the global values to reset through this list, not by searching the
  // document.
  doc.GlobalValueList = listtext::AppendKey(doc.GlobalValueList, key);
  return key;
}

QString Sequence::AddAssign(const QString &parentKey, const Assignment &a) {
  const QString key = Add("GLOBALVALUEASSIGN", parentKey, a.selected);
  const auto record = doc.Item(key);
  record->SetValue("txtParent", parentKey);
  record->SetValue("cboGlobalValue", a.global);
  record->SetValue("chkUpdateGlobalValueBefore", a.before);
  record->SetValue("chkUpdateGlobalValueAfter", a.after);
  record->SetValue("chkLinkToField", a.linkToField);
  record->SetValue("chkUpdateField", a.updateField);
  record->SetValue("txtFieldIndex", QVariant::fromValue<qint16>(static_cast<qint16>(a.fieldIndex)));
  QString calculation = a.calculation;
  // With the global Count, "+1" becomes "Count+1" and "5" stays as it is. A leading minus also
  // counts as an operator, so "-3" means "Count-3" and not a negative number.
  if (!calculation.isEmpty() && QStringLiteral("+-*/").contains(calculation.front()))
    calculation.prepend(a.global);
  record->SetValue("txtValueCalculate", calculation);
  record->SetValue("optValueCurrent", calculation.isEmpty());
  record->SetValue("optValueCalculate", !calculation.isEmpty());
  // Must follow the flags set above, since they decide which of the parent's lists the assignment
  // is entered in.
  doc.UpdateGlobalValueLists(key, false);
  return key;
}

std::unique_ptr<CmdFields> Sequence::BuildRunList(bool resetFlag) {
  auto run = std::make_unique<CmdFields>();
  ICmds *cmds = const_cast<RecordingDriver *>(&commands_.cmds);
  for (const QString &globalKey : listtext::Keys(doc.GlobalValueList))
    if (const auto global = doc.Item(globalKey))
      global->SetValue("HIDDEN:CurrentValue", global->Value("HIDDEN:StartValue"));
  doc.ResetParentKeys();
  bool flag = false;
  doc.AddToRunList(cmds, doc, *run, "MAINSEQUENCE.1", flag);
  for (const QString &child : SelectedChildren(doc, "MAINSEQUENCE.1")) {
    // Set anew for each top-level command, so a change made to the flag while one is expanded
    // cannot reach the next. With resetFlag true, a top-level Move starts again at index 0.
    flag = resetFlag;
    doc.AddToRunList(cmds, doc, *run, child, flag);
  }
  run->GlobalValueList = doc.GlobalValueList;
  return run;
}

QStringList KeysOf(const CmdFields &list) {
  QStringList keys;
  for (const auto &record : list)
    keys.append(record->Key);
  return keys;
}

QStringList FieldKeysOf(const Fields &record) {
  QStringList keys;
  for (const auto &field : record)
    keys.append(field->Key);
  return keys;
}
