/*
 * Turns the user's keys, clicks, toolbox picks and title edits into work on the sequence document,
 * and keeps the tree, the command pane and the status panels in step with it. Tree events enter
 * through eventFilter, which first calls setChanged(true) to store the shown command and then
 * SelectNode to show another; that order keeps what was typed with the command it belongs to.
 * Calls from the rest of the program are passed to the parts, which share the editor's current
 * node, pane key and document. The flags busy_, executing_ and quiet_ hold back input while the
 * program itself or a run is at work.
 */
#include "frmsequenceeditor.h"

#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "commandpane.h"
#include "conversions.h"
#include "dialogs.h"
#include "editordragdrop.h"
#include "editorfile.h"
#include "editorhost.h"
#include "editorkeys.h"
#include "editorlayout.h"
#include "editorlocks.h"
#include "editoroperations.h"
#include "editorstrings.h"
#include "editortree.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "inihelper.h"
#include "keyboardaccess.h"
#include "placement.h"
#include "runstate.h"
#include "sequenceprogress.h"
#include "treequiet.h"
#include "waiting.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

using namespace editorkeys;

// The parts get a reference to this editor while it is still half built: its controls come after
// them and its two documents later still. A part's constructor must therefore not touch controls
// or documents.
frmSequenceEditor::frmSequenceEditor(IEditorHost &host, QWidget *parent)
    : QWidget(parent), host_(host), cmds_(host.OrbelleCmds()) {
  setObjectName(QStringLiteral("frmSequenceEditor"));
  setWindowTitle(QStringLiteral("Sequence Editor"));
  // A host without a command set gets an empty one, so cmds_ can be used without a null check from
  // here on. Its templates and machine control can still be null and are tested where used.
  if (!cmds_)
    cmds_ = std::make_shared<ICmds>();
  tree_ = std::make_unique<EditorTree>(*this);
  pane_ = std::make_unique<CommandPane>(*this);
  ops_ = std::make_unique<EditorOperations>(*this);
  drag_ = std::make_unique<EditorDragDrop>(*this);
  locks_ = std::make_unique<EditorLocks>(*this);
  file_ = std::make_unique<EditorFile>(*this);
  buildControls();
  applyLanguage();
  oCmdFields = std::make_shared<CmdFields>();
  oRunCmdFields = std::make_shared<CmdFields>();
  placeControls();
  // From now on this editor owns the toolbox; followCurrentItem and onMousePress ignore the user
  // in an editor that does not.
  host_.SetToolboxParent(this);
  Timer1->setInterval(500);
  testMode_ = false;
  SizeControls();
}

frmSequenceEditor::~frmSequenceEditor() {
  drag_->EndDrag(); // a window closed mid-drag gives the pointer back
  // Frames belong to their plug-ins: hand back every frame still in the
  // pane (a Global Value is drawn over the frame before it) before the pane
  // goes.
  for (QWidget *frame : picCmd->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
    // Qt deletes children together with their parent, so a frame left in the pane would die with
    // this window while its plug-in still refers to it. Only direct children are taken, which
    // leaves a frame's own controls inside it.
    frame->hide();
    frame->setParent(nullptr);
  }
  // Another editor may have taken the toolbox since; its claim must not be cleared.
  if (host_.ToolboxParent() == this)
    host_.SetToolboxParent(nullptr);
}

// The leading :: is needed because inside the class the method's name hides the type of the same
// name.
std::shared_ptr<::CmdTemplates> frmSequenceEditor::CmdTemplates() { return cmds_->CmdTemplates(); }

void frmSequenceEditor::ResetDevice(const QString &sCmd) {
  const std::shared_ptr<IMachineControl> machine = cmds_->MachineControl();
  if (!machine)
    return;
  // The port is held open only around the reset, so the three calls must stay in this order.
  machine->setPortOpen(true);
  machine->ResetDevice(sCmd);
  machine->setPortOpen(false);
}

std::shared_ptr<ICmds> frmSequenceEditor::OrbelleCmds() const { return cmds_; }

qint32 frmSequenceEditor::ShownHelpContextID() const { return shownForm_ ? shownForm_->HelpContextID() : 0; }

QString frmSequenceEditor::ShownHelpModule() const {
  // cmdTag_ is trusted as the shown command's key only while a form is shown; without a form or a
  // template the result is empty.
  const auto cmd = shownForm_ ? templateOf(cmdTag_) : nullptr;
  return cmd ? cmd->PluginModule() : QString();
}

QString frmSequenceEditor::GlobalValueList() const { return oCmdFields ? oCmdFields->GlobalValueList : QString(); }

// Goes from a command's own key to its template, so commands of one kind get the same object. Null
// when there are no templates, which callers have to test.
std::shared_ptr<ICmd> frmSequenceEditor::templateOf(const QString &key) const {
  const auto templates = cmds_->CmdTemplates();
  return templates ? templates->Item(TemplateKeyOf(key)) : nullptr;
}

// A null node gives an empty key, so callers such as CurrentKey need no check of their own when
// nothing is selected.
QString frmSequenceEditor::NodeKey(const QTreeWidgetItem *node) {
  return node ? node->data(0, kKeyRole).toString() : QString();
}

QString frmSequenceEditor::NodeImageKey(const QTreeWidgetItem *node) {
  return node ? node->data(0, kImageRole).toString() : QString();
}

bool frmSequenceEditor::NodeNotInstalled(const QTreeWidgetItem *node) {
  return node && node->data(0, kNotInstalledRole).toBool();
}

QString frmSequenceEditor::CurrentKey() const { return NodeKey(current_); }

QWidget *frmSequenceEditor::ShownPage() const {
  // A form can be remembered here while its shared frame sits in another editor's pane, so the
  // frame's place is checked as well.
  if (!shownForm_ || !pane_->frameInPane())
    return nullptr;
  QWidget *page = shownForm_->Frame();
  // A hidden or disabled page cannot take the keyboard focus and counts as no page.
  return page && page->isVisible() && page->isEnabled() ? page : nullptr;
}

// The text comes back as the label holds it, with the blank SetPanel adds: a panel set to "Ready"
// reads "Ready ". An unknown key gives an empty string.
QString frmSequenceEditor::PanelText(const QString &key) const {
  const auto *label = panels_.value(key);
  return label ? label->text() : QString();
}

QString frmSequenceEditor::PanelPicture(const QString &key) const { return panelPictures_.value(key); }

// Panel texts always end in one blank.
void frmSequenceEditor::SetPanel(const QString &key, const QString &text, const QString &picture) {
  auto *label = panels_.value(key);
  if (!label)
    return;
  label->setText(text + u' ');
  // Stored even when empty, so a call without a picture drops the earlier one: SetStatusText after
  // ShowChangedStatus removes "Save".
  panelPictures_.insert(key, picture);
}

void frmSequenceEditor::SetStatusText(const QString &text) { SetPanel(QStringLiteral("Status"), text); }

void frmSequenceEditor::SelectNode(QTreeWidgetItem *Node) {
  if (busy_ || closingWithoutSaving_)
    return;
  // Set before the pane is drawn, because DrawCmd with bClearCmd shows the command of the selected
  // node. A null node is allowed and leaves nothing current.
  current_ = Node;
  if (Node) {
    // Raises quiet_ for this block, so that moving the highlight from here is not taken for a move
    // by the user.
    Quiet quiet(quiet_);
    tvwList->setCurrentItem(Node);
  }
  // A local copy is needed: DrawCmd takes the key by reference and may write another one back.
  QString key = NodeKey(Node);
  // A Global Value is drawn over the frame already in the pane, so that frame must not be taken
  // down first.
  if (key.contains(kGlobalValueDot))
    pane_->DrawCmd(key, false);
  else
    pane_->DrawCmd(key, true);
}

// An empty key does nothing, but a key without a node looks up as null and leaves no command
// selected.
void frmSequenceEditor::ShowNode(const QString &sKey) {
  if (!sKey.isEmpty())
    SelectNode(nodes_.value(sKey));
}

void frmSequenceEditor::ShowNodeWithNote(const QString &sKey, const QString &note) {
  // Key and note are stored before anything is drawn, so the redraws below already find them.
  noteKey_ = sKey;
  note_ = note;
  // Shown again when it is in front already: the error box takes the note.
  if (cmdTag_ == sKey)
    pane_->ValidateFields(true);
  ShowNode(sKey);
}

// The first invalid record settles the panel and ends the loop; query records do not count. A
// document without records falls through to "Valid".
void frmSequenceEditor::ShowCommandsValidity() {
  for (const auto &record : *oCmdFields) {
    waiting::KeepWindowAlive();
    if (runstate::IsQueryKey(record->Key))
      continue;
    if (!record->Valid) {
      SetPanel(QStringLiteral("ValidCommands"), editorstrings::Load(420), QStringLiteral("Invalid"));
      return;
    }
  }
  SetPanel(QStringLiteral("ValidCommands"), editorstrings::Load(421), QStringLiteral("Valid"));
}

void frmSequenceEditor::ShowChangedStatus() {
  const ::FileInfo &run = oRunCmdFields->FileInfo();
  ::FileInfo &info = oCmdFields->FileInfo();
  // The run list keeps its own file details. Its last run is copied into the document only when it
  // has a date, so an empty one does not wipe the values the document already holds.
  if (!run.LastRunDate.isEmpty()) {
    info.LastRunDate = run.LastRunDate;
    info.LastRunDuration = run.LastRunDuration;
  }
  SetPanel(QStringLiteral("Status"), editorstrings::Load(402), QStringLiteral("Save"));
  SetPanel(QStringLiteral("LastRun"),
           info.LastRunDate.isEmpty() ? QString() : editorstrings::Load(416) + u' ' + info.LastRunDate);
  // An edit makes the earlier validation result void, so the file goes back to unknown. During a
  // run the result stands.
  if (!executing_)
    UpdateFileValidation(-1);
}

bool frmSequenceEditor::Changed() const { return oCmdFields && oCmdFields->Changed; }

// Stores and redraws the current command rather than just setting a flag, which is why the input
// handlers call it before they move the selection. Passing false does nothing; it does not clear
// the document's changed state.
void frmSequenceEditor::setChanged(bool vNewValue) {
  if (!vNewValue || executing_ || !oCmdFields)
    return;
  QString key = CurrentKey();
  const auto record = oCmdFields->Item(key);
  // Only ever adds to the document's flag: an unchanged command must not hide a change made
  // earlier in another one.
  if (record)
    oCmdFields->Changed = oCmdFields->Changed || record->Changed;
  pane_->DrawCmd(key, true);
  if (record)
    tree_->setNodeText(nodes_.value(key), *record);
  // Registers are carried from command to command, so a new value in one can make later ones valid
  // or invalid. The whole tree is checked, not just this record.
  tree_->RegisterNodes();
  // Only a document that has changes is shown as changed: selecting and
  // storing an untouched command changes nothing.
  if (oCmdFields->Changed) {
    ShowChangedStatus();
    // Has to follow ShowChangedStatus: that call runs UpdateFileValidation(-1), which writes the
    // old fail text into lblPipettor. Text and label are then both emptied.
    oCmdFields->FileInfo().clearSequenceFailText();
    lblPipettor->clear();
  }
}

void frmSequenceEditor::setExecuting(bool bNewValue) {
  executing_ = bNewValue;
  tvwList->setEnabled(!bNewValue);
  // The page is drawn from the document again after the run: what it
  // showed is what the run ran, so nothing typed can reach the document.
  if (bNewValue && !runLock_) {
    // The states are saved only when no lock is held. A second call with true would otherwise save
    // the controls as already disabled, and they would stay so after the run.
    runLock_ = RunLock{picTitles->isEnabled(), picFrame->isEnabled(), cmdButton(6)->isEnabled(),
                       cmdButton(7)->isEnabled(), cmdButton(8)->isEnabled()};
    picTitles->setEnabled(false);
    picFrame->setEnabled(false);
    for (int index : {6, 7, 8})
      cmdButton(index)->setEnabled(false);
  } else if (!bNewValue && runLock_) {
    // Gives back the earlier state instead of enabling everything: an Undo button that was
    // disabled before the run is disabled after it.
    picTitles->setEnabled(runLock_->titles);
    picFrame->setEnabled(runLock_->page);
    cmdButton(6)->setEnabled(runLock_->set);
    cmdButton(7)->setEnabled(runLock_->undo);
    cmdButton(8)->setEnabled(runLock_->test);
    // Emptied so that the next run saves the states afresh.
    runLock_.reset();
  }
  const QString date = oCmdFields ? oCmdFields->FileInfo().LastRunDate : QString();
  if (bNewValue)
    SetPanel(QStringLiteral("LastRun"), editorstrings::Load(434));
  else
    SetPanel(QStringLiteral("LastRun"), date.isEmpty() ? QString() : editorstrings::Load(416) + u' ' + date);
}

// The token carries no object, only a deleter, which runs when its last copy goes. It therefore
// tests as null although it holds the editor; callers must keep it, not test it. For nested work,
// works_ goes from {Validating, Testing} to {Validating} without a signal, and workEnded comes
// when the list is empty.
std::shared_ptr<void> frmSequenceEditor::HoldWork(Work work) {
  works_.push_back(work);
  // The token can outlive the window; the guarded pointer turns null then and the deleter does
  // nothing.
  QPointer<frmSequenceEditor> self(this);
  return std::shared_ptr<void>(nullptr, [self, work](void *) {
    if (!self)
      return;
    auto &works = self->works_;
    // Removes one entry only, so two holds of the same kind need two releases.
    if (const auto it = std::find(works.begin(), works.end(), work); it != works.end())
      works.erase(it);
    if (works.empty())
      emit self->workEnded();
  });
}

QString frmSequenceEditor::WaitingText() const {
  // The outermost work is the one the user started.
  if (works_.empty())
    return QStringLiteral("Working... the window closes when the work ends");
  switch (works_.front()) {
  case Work::Loading: return QStringLiteral("Loading... the window closes when loading ends");
  case Work::Saving: return QStringLiteral("Saving... the window closes when saving ends");
  case Work::Testing: return QStringLiteral("Testing... the window closes when the test ends");
  case Work::Validating: break;
  }
  return QStringLiteral("Validating... the window closes when validation ends");
}

void frmSequenceEditor::WaitToClose() {
  closeWaiting_ = true;
  ShowWaitingToClose();
}

void frmSequenceEditor::ShowWaitingToClose() { SetPanel(QStringLiteral("Status"), WaitingText()); }

void frmSequenceEditor::onTimer() {
  // During a run the LastRun panel shows the text set by setExecuting, which the instrument status
  // must not overwrite.
  if (executing_)
    return;
  const auto control = cmds_->MachineControl();
  SetPanel(QStringLiteral("LastRun"),
           editorstrings::Load(414) + QStringLiteral(": ") + (control ? control->Status().toString() : QString()));
}

// Takes -1 for unknown, 0 for valid and 1 for invalid; note that 0 is the good result. Unknown
// counts as not valid. Another number keeps the last result but empties the panel.
void frmSequenceEditor::UpdateFileValidation(int iValid) {
  QString text;
  QString picture;
  switch (iValid) {
  case -1:
    text = editorstrings::Load(423);
    picture = QStringLiteral("Unknown");
    fileValid_ = false;
    break;
  case 0:
    text = editorstrings::Load(424);
    picture = QStringLiteral("Valid");
    fileValid_ = true;
    break;
  case 1:
    text = editorstrings::Load(425);
    picture = QStringLiteral("Invalid");
    fileValid_ = false;
    break;
  default: break;
  }
  // The result is kept with the document too, and the fail text is shown only while the file is
  // not valid.
  oCmdFields->FileInfo().SequenceValid = fileValid_;
  lblPipettor->setText(fileValid_ ? QString() : oCmdFields->FileInfo().SequenceFailText());
  SetPanel(QStringLiteral("ValidFile"), text, picture);
}

void frmSequenceEditor::Toolbox_ButtonClick(const QString &sKey, const QString &sText) {
  if (testMode_ || !userValidated_ || executing_)
    return;
  // Stores the command being edited before the new one takes its place in the pane.
  setChanged(true);
  QTreeWidgetItem *selected = tvwList->currentItem();
  // The template key serves as the image key as well, which gives the valid picture. Without a
  // selected node nothing is added.
  QTreeWidgetItem *node = selected ? tree_->AddTreeNode(NodeKey(selected), sKey, sText, sKey, true) : nullptr;
  if (node) {
    const QString key = NodeKey(node);
    cmdTag_ = key;
    // Tick and record are set before RegisterNodes, since that checks ticked commands only. Valid
    // is a starting value that the check may overturn.
    tree_->setNodeChecked(node, true);
    if (const auto record = oCmdFields->Item(key)) {
      record->Selected = true;
      record->Valid = true;
      record->Changed = true;
    }
    tree_->RegisterNodes();
    SelectNode(node);
    // A new command is a change of the document.
    oCmdFields->Changed = true;
    ShowChangedStatus();
  }
  focusTree();
}

void frmSequenceEditor::focusTree() {
  // The tree is disabled during a run, and a disabled widget does not take the focus.
  if (tvwList->isEnabled())
    tvwList->setFocus();
}

void frmSequenceEditor::onKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Other modifier bits, such as the keypad's, are masked out so that the comparison with Ctrl
  // alone is exact.
  const Qt::KeyboardModifiers shift = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Pressing one of these letters without plain Ctrl also forgets an earlier one: Ctrl+Shift+C
  // leaves 0 pending.
  if (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V)
    pendingEditKey_ = shift == Qt::ControlModifier ? key : 0;
}

void frmSequenceEditor::onKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers shift = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Home, End, the page keys, Left to a parent and typing a caption's first
  // letters move the highlight as Up and Down do: the command highlighted is
  // the one shown, and the one the edit keys and menus act on.
  if (key != Qt::Key_Up && key != Qt::Key_Down)
    followCurrentItem();
  switch (key) {
  case Qt::Key_Delete:
    if (shift == Qt::NoModifier)
      ops_->DeleteNode();
    break;
  case Qt::Key_Up:
  case Qt::Key_Down:
    // Must come before SelectNode: current_ is still the command being left, and its fields are
    // stored under that key.
    setChanged(true);
    SelectNode(tvwList->currentItem());
    break;
  case Qt::Key_Control:
  case Qt::Key_C:
  case Qt::Key_X:
  case Qt::Key_V: onEditKeyUp(key, shift); break;
  default: break;
  }
}

// Ctrl+C, Ctrl+X and Ctrl+V act when the first of their two keys is let go,
// whichever that is: letting Ctrl go first must not lose the command.
void frmSequenceEditor::onEditKeyUp(int key, Qt::KeyboardModifiers shift) {
  // Taken and cleared in one step so the second key let go does not repeat the command. With Ctrl
  // released first, pending C gives the copy; the later release of C finds 0 pending and no Ctrl,
  // and stops.
  const int pending = std::exchange(pendingEditKey_, 0);
  const int letter = key == Qt::Key_Control ? pending : key;
  // A letter released while Ctrl is down counts even when it is not the pending one. Holding Ctrl,
  // pressing C then V and releasing both in turn copies on the first release and pastes on the
  // second.
  if (letter == 0 || (shift != Qt::ControlModifier && pending != letter))
    return;
  if (letter == Qt::Key_C)
    host_.EditCopy();
  else if (letter == Qt::Key_X)
    host_.EditCut();
  else
    host_.EditPaste();
  focusTree();
}

void frmSequenceEditor::followCurrentItem() {
  // Only the editor the toolbox works for shows commands: the pages are
  // shared with the other editors.
  QTreeWidgetItem *item = tvwList->currentItem();
  // Besides the toolbox rule, this stops when the highlight is already the shown command or was
  // moved by the program, so nothing is stored or drawn twice.
  if (!item || item == current_ || quiet_ || busy_ || host_.ToolboxParent() != this)
    return;
  setChanged(true);
  SelectNode(item);
}

void frmSequenceEditor::onMousePress(const QPoint &pos) {
  if (host_.ToolboxParent() != this)
    return;
  // Stored even when the press hits no node; the selection then stays as it is.
  setChanged(true);
  collapsing_ = false;
  if (QTreeWidgetItem *node = tvwList->itemAt(pos))
    SelectNode(node);
}

void frmSequenceEditor::onMouseRelease(Qt::MouseButton button, const QPoint &pos) {
  if (button != Qt::RightButton)
    return;
  showEditPopup(tvwList->itemAt(pos), pos, false);
}

void frmSequenceEditor::showEditPopup(QTreeWidgetItem *node, const QPoint &pos, bool byKey) {
  const auto templates = CmdTemplates();
  if (!node || !templates)
    return;
  // The menu offers what the node's key and the templates allow; a null node gets no menu.
  const PopupCommands offer = FilterPopupCommands(NodeKey(node), *templates);
  host_.ShowEditPopup(offer.visible, offer.none, tvwList->viewport()->mapToGlobal(pos), byKey);
}

// The Menu key (which arrives as a context-menu event from the keyboard) and
// Shift+F10 open the Edit pop-up menu at the selected command, just below
// its caption, as a right click opens it at the pointer; the keyboard is on
// its first item.
bool frmSequenceEditor::treeMenuByKey(QEvent *event) {
  // Only the keyboard's context-menu event is taken here; the mouse opens the menu from
  // onMouseRelease, so one right click does not open two.
  const bool menuKey = event->type() == QEvent::ContextMenu &&
                       static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
  const bool shiftF10 =
      event->type() == QEvent::KeyPress && keyboardaccess::IsContextMenuKey(*static_cast<QKeyEvent *>(event));
  if (!menuKey && !shiftF10)
    return false;
  QTreeWidgetItem *node = tvwList->currentItem();
  // The key is still used up when there is nothing to open a menu for.
  if (!node || executing_)
    return true;
  // Scrolled first, because the caption's rectangle is measured in the viewport and changes with
  // scrolling.
  tvwList->scrollToItem(node);
  const QRect caption = tvwList->visualItemRect(node);
  // Set in by one row height: a caption at left 40, top 100 and height 18 puts the menu at (58,
  // 117).
  showEditPopup(node, QPoint(caption.left() + caption.height(), caption.bottom()), true);
  return true;
}

bool frmSequenceEditor::eventFilter(QObject *watched, QEvent *event) {
  // While the program changes the tree or the document (opening a file lets
  // window messages through), or the document runs, the user's events do
  // nothing.
  if (busy_ || executing_)
    return QWidget::eventFilter(watched, event);
  // Tested before the general key handling, so that Shift+F10 opens the menu and goes no further.
  if (watched == tvwList && treeMenuByKey(event))
    return true;
  if (watched == tvwList && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    const auto *key = static_cast<QKeyEvent *>(event);
    // Repeats reach the tree but not the handlers: holding Down moves the highlight along, and the
    // pane is drawn once, when the key is let go.
    if (key->isAutoRepeat())
      return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress)
      onKeyDown(key->key(), key->modifiers());
    else
      onKeyUp(key->key(), key->modifiers());
  } else if (watched == tvwList->viewport()) {
    // Qt delivers a tree's mouse events to its viewport and its key events to the tree itself,
    // hence the two branches.
    if (treeMouseEvent(event))
      return true;
  } else if ((watched == picCmd || watched == picFrame || watched == picHsbScroll) &&
             event->type() == QEvent::MouseButtonPress) {
    // A click on the empty pane or a scroll bar gaining the focus hands the keyboard back to the
    // tree, so its edit keys keep working.
    focusTree();
  } else if ((watched == hsbScroll || watched == vsbScroll) && event->type() == QEvent::FocusIn) {
    if (picCmd->isVisible())
      focusTree();
  } else if (watched == vsbScroll && event->type() == QEvent::KeyPress) {
    if (picCmd->isVisible())
      focusTree();
  }
  return QWidget::eventFilter(watched, event);
}

// The mouse over the tree: a press selects, a right-button release opens the
// Edit pop-up menu, and a move with the left button held drags. True when a
// drag took the event.
bool frmSequenceEditor::treeMouseEvent(QEvent *event) {
  switch (event->type()) {
  case QEvent::MouseMove:
  case QEvent::MouseButtonRelease:
    // The drag sees moves and releases first; a release it takes neither selects a command nor
    // opens the menu.
    if (drag_->TreeMouseEvent(*static_cast<QMouseEvent *>(event)))
      return true;
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      // Whatever the press left highlighted is the command shown.
      followCurrentItem();
      // Comes after followCurrentItem, so the menu's commands act on the command now shown.
      onMouseRelease(mouse->button(), mouse->position().toPoint());
    }
    return false;
  case QEvent::MouseButtonPress: onMousePress(static_cast<QMouseEvent *>(event)->position().toPoint()); return false;
  default: return false;
  }
}

void frmSequenceEditor::onDescriptionEdited(const QString &text) {
  // Text put into the title while the program loads or a run executes is not an edit by the user.
  if (busy_ || executing_)
    return;
  oCmdFields->FileInfo().Description = text;
  // A new title is a change of the document.
  oCmdFields->Changed = true;
  ShowChangedStatus();
}

// ---- the parts' members that the rest of the program calls ------------------

void frmSequenceEditor::DoDeactivate() { pane_->DoDeactivate(); }
void frmSequenceEditor::DoActivate() { pane_->DoActivate(); }
void frmSequenceEditor::DrawCmd(QString &sKey, bool bClearCmd) { pane_->DrawCmd(sKey, bClearCmd); }
void frmSequenceEditor::ValidateFields(bool bForceCheck) { pane_->ValidateFields(bForceCheck); }
void frmSequenceEditor::cmdButton_Click(int Index) {
  // Help stays; Set, Undo and Test mode would change the running document.
  if (!executing_ || Index == 2)
    pane_->cmdButton_Click(Index);
}
void frmSequenceEditor::TestCmd() { pane_->TestCmd(); }

void frmSequenceEditor::ResetEditor() { tree_->ResetEditor(); }
void frmSequenceEditor::AddAllNodes(QTreeWidget &tree, CmdFields &document) { tree_->AddAllNodes(tree, document); }
void frmSequenceEditor::RegisterNodes() { tree_->RegisterNodes(); }

// Needs both a record and a template, else it changes nothing. The picture key is the template's
// key with a suffix: ASPIRATE becomes ASPIRATEINVALID.
void frmSequenceEditor::MarkInvalid(const QString &key, const QString &failText) {
  const auto record = oCmdFields ? oCmdFields->Item(key) : nullptr;
  const auto cmd = record ? templateOf(key) : nullptr;
  if (!cmd)
    return;
  record->Valid = false;
  record->FailText = failText;
  tree_->setNodeImage(nodes_.value(record->Key), cmd->Key() + QStringLiteral("INVALID"));
}

bool frmSequenceEditor::GetSequenceFile(QString &sFilename, QString &sPath) {
  return file_->GetSequenceFile(sFilename, sPath);
}
bool frmSequenceEditor::GetSequenceFile(const QString &filename) { return file_->GetSequenceFile(filename); }
bool frmSequenceEditor::Form_Unload() { return file_->Form_Unload(); }
bool frmSequenceEditor::SaveFile(bool bLoadDialogue) { return file_->SaveFile(bLoadDialogue); }
void frmSequenceEditor::ShowReaderWarnings(const QStringList &warnings) { file_->ShowReaderWarnings(warnings); }
// Calls that would change the document are dropped during a run, here and in the editing calls
// below. EditCopy goes through because it only reads.
void frmSequenceEditor::LoadExternalFile() {
  if (!executing_)
    file_->LoadExternalFile();
}

void frmSequenceEditor::EditCut() {
  if (!executing_)
    ops_->EditCut();
}
void frmSequenceEditor::EditCopy() { ops_->EditCopy(); }
// False during a run as well, so the caller sees that nothing was pasted.
bool frmSequenceEditor::EditPaste(CmdFields &oClipboard, QTreeWidgetItem *oNode) {
  return !executing_ && ops_->EditPaste(oClipboard, oNode);
}
void frmSequenceEditor::DeleteNode(const QString &sDeleteNode, bool bDeleteChildrenOnly, bool bSkipExternalCheck) {
  if (!executing_)
    ops_->DeleteNode(sDeleteNode, bDeleteChildrenOnly, bSkipExternalCheck);
}
void frmSequenceEditor::ChangeNodeCheckDown(QTreeWidgetItem *oParentNode, bool bChecked) {
  if (!executing_)
    ops_->ChangeNodeCheckDown(oParentNode, bChecked);
}
void frmSequenceEditor::ChangeNodeCheckUp(QTreeWidgetItem *oChildNode) {
  if (!executing_)
    ops_->ChangeNodeCheckUp(oChildNode);
}

bool frmSequenceEditor::BeginDrag(QTreeWidgetItem *over) { return !executing_ && drag_->BeginDrag(over); }
void frmSequenceEditor::tvwList_DragOver(QTreeWidgetItem *target) { drag_->tvwList_DragOver(target); }
void frmSequenceEditor::tvwList_DragDrop() { drag_->tvwList_DragDrop(); }
// Not held back by a run: a drag already under way has to be able to end and release the pointer.
void frmSequenceEditor::EndDrag() { drag_->EndDrag(); }
bool frmSequenceEditor::Dragging() const { return drag_->Dragging(); }
QString frmSequenceEditor::DragIcon() const { return drag_->DragIcon(); }
bool frmSequenceEditor::DropFromEditor(frmSequenceEditor &source, QTreeWidgetItem *target) {
  // Only this editor's run matters, since the source document is copied from and not changed.
  return !executing_ && drag_->DropFromEditor(source, target);
}

void frmSequenceEditor::chkLock_Click(int Index) {
  if (!executing_)
    locks_->chkLock_Click(Index);
}
bool frmSequenceEditor::RunUnlocked() { return locks_->RunUnlocked(); }
