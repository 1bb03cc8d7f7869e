#include "frmsequenceeditor.h"

#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "dialogs.h"
#include "editorhost.h"
#include "editorlayout.h"
#include "editorstrings.h"
#include "editortree.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "inibatch.h"
#include "inihelper.h"
#include "placement.h"
#include "runstate.h"
#include "sequenceprogress.h"
#include "textstart.h"
#include "treequiet.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kNotInstalledRole = Qt::UserRole + 2;

const QString kMainSequence = QStringLiteral("MAINSEQUENCE.1");
const QLatin1String kGlobalValue("GLOBALVALUE.");
const QString kNotInstalled = QStringLiteral(" (not installed)");

// Designed sizes in twips.
constexpr int kTitlesHeight = 495;
constexpr int kSeparatorWidth = 45;
constexpr int kErrorsHeight = 975;
constexpr int kButtonsHeight = 495;
constexpr int kScrollThickness = 195;

int px(double twips) { return int(editorlayout::Whole(twips / editorlayout::kTwipsPerPixel)); }
double tw(int pixels) { return double(pixels) * editorlayout::kTwipsPerPixel; }
QRect pxRect(const editorlayout::Rect &r) {
  return QRect(px(r.left), px(r.top), qMax(0, px(r.width)), qMax(0, px(r.height)));
}

QString failLines(QString text) {
  text.replace(u'|', QLatin1String("\r\n"));
  return text;
}

} // namespace

// Kept in the operations file: the open editors.
void registerOpenEditor(frmSequenceEditor *editor, bool open);

// The separator between tree and command area: dragged with the left
// button (it keeps the pointer until released), laid out on release.
class frmSequenceEditor::SeparatorBar final : public QWidget {
public:
  SeparatorBar(QWidget *parent, std::function<void(int)> moved, std::function<void()> released)
      : QWidget(parent), moved_(std::move(moved)), released_(std::move(released)) {
    setAutoFillBackground(true);
    setCursor(Qt::SplitHCursor);
  }

protected:
  void mouseMoveEvent(QMouseEvent *event) override {
    if (event->buttons() != Qt::LeftButton)
      return;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(p);
    moved_(event->position().toPoint().x());
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() != Qt::LeftButton)
      return;
    setPalette(QPalette());
    released_();
  }

private:
  std::function<void(int)> moved_;
  std::function<void()> released_;
};

frmSequenceEditor::frmSequenceEditor(IEditorHost &host, QWidget *parent)
    : QWidget(parent), host_(host), cmds_(host.OrbelleCmds()) {
  setObjectName(QStringLiteral("frmSequenceEditor"));
  setWindowTitle(QStringLiteral("Sequence Editor"));
  if (!cmds_)
    cmds_ = std::make_shared<ICmds>();
  tree_ = std::make_unique<Tree>(nodes_);
  buildControls();
  applyLanguage();
  oCmdFields = std::make_shared<CmdFields>();
  oRunCmdFields = std::make_shared<CmdFields>();

  // The command area starts as large as the largest command frame.
  const auto templates = CmdTemplates();
  const int minW = templates ? templates->MinCmdWidth() : 0;
  const int minH = templates ? templates->MinCmdHeight() : 0;
  picFrame->resize(minW + px(120), minH + px(120));
  picCmd->resize(picFrame->size());

  if (parentWidget())
    setGeometry(PlaceInClientArea(parentWidget()->contentsRect().size()));
  picSeparatorBar->move(int((width() - picSeparatorBar->width()) / 2.5), picSeparatorBar->y());
  host_.SetToolboxParent(this);
  dragBuffer_ = std::make_unique<CmdFields>();
  Timer1->setInterval(500);
  testMode_ = false;
  registerOpenEditor(this, true);
  SizeControls();
}

frmSequenceEditor::~frmSequenceEditor() {
  registerOpenEditor(this, false);
  EndDrag(); // a window closed mid-drag gives the pointer back
  // Frames belong to their plug-ins: hand back every frame still in the
  // pane (a Global Value is drawn over the frame before it) before the pane
  // goes.
  for (QWidget *frame : picCmd->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
    frame->hide();
    frame->setParent(nullptr);
  }
  if (host_.ToolboxParent() == this)
    host_.SetToolboxParent(nullptr);
}

void frmSequenceEditor::buildControls() {
  picTitles = new QWidget(this);
  picTitles->setObjectName(QStringLiteral("picTitles"));
  picTitles->setFixedHeight(px(kTitlesHeight));
  const QStringList lockCaptions{QStringLiteral("Edit lock"), QStringLiteral("Run lock")};
  for (int i = 0; i < 2; ++i) {
    chkLock[i] = new QCheckBox(lockCaptions[i], picTitles);
    chkLock[i]->setObjectName(QStringLiteral("chkLock"));
    chkLock[i]->setProperty("index", i);
  }
  lblTitle = new QLabel(QStringLiteral("Title"), picTitles);
  lblTitle->setObjectName(QStringLiteral("lblField"));
  lblTitle->setProperty("index", 5);
  txtDescription = new QLineEdit(picTitles);
  textstart::Keep(txtDescription);
  txtDescription->setObjectName(QStringLiteral("txtDescription"));
  lblPipettor = new QLabel(picTitles);
  lblPipettor->setObjectName(QStringLiteral("lblPipettor"));
  chkLock[0]->setGeometry(px(60), px(120), px(1200), px(255));
  chkLock[1]->setGeometry(px(1320), px(120), px(1200), px(255));
  lblTitle->setGeometry(px(2640), px(120), px(600), px(255));
  txtDescription->setGeometry(px(3240), px(60), px(4200), px(375));
  lblPipettor->setGeometry(px(7560), px(120), px(4000), px(255));
  connect(txtDescription, &QLineEdit::textEdited, this, &frmSequenceEditor::onDescriptionEdited);
  for (int i = 0; i < 2; ++i)
    connect(chkLock[i], &QCheckBox::clicked, this, [this, i] { chkLock_Click(i); });

  tvwList = new QTreeWidget(this);
  tvwList->setObjectName(QStringLiteral("tvwList"));
  tvwList->setHeaderHidden(true);
  tvwList->setColumnCount(1);
  tvwList->setUniformRowHeights(true);
  tvwList->installEventFilter(this);
  tvwList->viewport()->installEventFilter(this);
  connect(tvwList, &QTreeWidget::itemChanged, this, &frmSequenceEditor::onItemChanged);
  connect(tvwList, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
    if (!quiet_ && !busy_)
      SelectNode(item);
  });
  connect(tvwList, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
    if (quiet_ || busy_)
      return;
    collapsing_ = true;
    SelectNode(item);
  });
  tvwFocus = new QTreeWidget(this);
  tvwFocus->setObjectName(QStringLiteral("tvwFocus"));
  tvwFocus->setGeometry(-100, -100, 10, 10); // only ever holds the focus

  picSeparatorBar = new SeparatorBar(
      this, [this](int x) { separatorDragged(x); }, [this] { separatorReleased(); });
  picSeparatorBar->setObjectName(QStringLiteral("picSeparatorBar"));
  picSeparatorBar->setGeometry(px(3120), px(480), px(kSeparatorWidth), px(3375));

  picFrame = new QWidget(this);
  picFrame->setObjectName(QStringLiteral("picFrame"));
  picCmd = new QWidget(picFrame);
  picCmd->setObjectName(QStringLiteral("picCmd"));
  picBuffer = new QLabel(picFrame);
  picBuffer->setObjectName(QStringLiteral("picBuffer"));
  picBuffer->hide();
  picHsbScroll = new QWidget(picFrame);
  picHsbScroll->setObjectName(QStringLiteral("picHsbScroll"));
  hsbScroll = new QScrollBar(Qt::Horizontal, picHsbScroll);
  hsbScroll->setObjectName(QStringLiteral("hsbScroll"));
  vsbScroll = new QScrollBar(Qt::Vertical, picFrame);
  vsbScroll->setObjectName(QStringLiteral("vsbScroll"));
  vsbScroll->resize(px(kScrollThickness), px(2415));
  hsbScroll->resize(px(2655), px(kScrollThickness));
  picFrame->installEventFilter(this);
  picCmd->installEventFilter(this);
  picHsbScroll->installEventFilter(this);
  vsbScroll->installEventFilter(this);
  hsbScroll->installEventFilter(this);
  for (QScrollBar *bar : {hsbScroll, vsbScroll})
    connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollCmd(); });

  txtErrors = new QPlainTextEdit(this);
  txtErrors->setObjectName(QStringLiteral("txtErrors"));
  txtErrors->setReadOnly(true);
  txtErrors->resize(px(4395), px(kErrorsHeight));
  txtErrors->hide();

  picButtons = new QWidget(this);
  picButtons->setObjectName(QStringLiteral("picButtons"));
  picButtons->resize(px(4455), px(kButtonsHeight));
  const QList<QPair<int, QString>> buttons{{2, QStringLiteral("Help")},
                                           {6, QStringLiteral("Set")},
                                           {7, QStringLiteral("Undo")},
                                           {8, QStringLiteral("Test mode")}};
  int left = px(60);
  for (const auto &[index, caption] : buttons) {
    auto *button = new QPushButton(caption, picButtons);
    button->setObjectName(QStringLiteral("cmdButton"));
    button->setProperty("index", index);
    button->setGeometry(left, px(60), px(1095), px(375));
    left += px(1155);
    buttons_.insert(index, button);
    connect(button, &QPushButton::clicked, this, [this, i = index] { cmdButton_Click(i); });
  }
  cmdButton(8)->setEnabled(false);

  sbStatusBar = new QStatusBar(this);
  sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
  sbStatusBar->setSizeGripEnabled(false);
  const QList<QPair<QString, QString>> panels{{QStringLiteral("Caption"), QString()},
                                              {QStringLiteral("Status"), QString()},
                                              {QStringLiteral("ValidFile"), QStringLiteral("Sequence")},
                                              {QStringLiteral("ValidCommands"), QStringLiteral("Commands")},
                                              {QStringLiteral("CmdKey"), QString()},
                                              {QStringLiteral("LastRun"), QString()}};
  for (const auto &[key, text] : panels) {
    auto *label = new QLabel(text, sbStatusBar);
    label->setObjectName(key);
    label->setToolTip(text);
    sbStatusBar->addWidget(label, 1);
    panels_.insert(key, label);
  }

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  connect(Timer1, &QTimer::timeout, this, &frmSequenceEditor::onTimer);
}

// Captions in the user's language where a text exists, as designed otherwise.
void frmSequenceEditor::applyLanguage() {
  auto apply = [](auto *control, int number) {
    const QString text = editorstrings::Load(number);
    if (!text.isEmpty())
      control->setText(text);
  };
  for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
    apply(it.value(), 700 + it.key());
  apply(chkLock[0], 600);
  apply(chkLock[1], 601);
  apply(lblTitle, 205);
}

QPushButton *frmSequenceEditor::cmdButton(int index) const { return buttons_.value(index); }

QRect frmSequenceEditor::PlaceInClientArea(const QSize &client) {
  const int w = int(editorlayout::Whole(client.width() * 0.95));
  const int h = int(editorlayout::Whole(client.height() * 0.95));
  return QRect(int((client.width() - w) * 0.5), int((client.height() - h) * 0.5), w, h);
}

std::shared_ptr<::CmdTemplates> frmSequenceEditor::CmdTemplates() { return cmds_->CmdTemplates(); }
void frmSequenceEditor::ResetDevice(const QString &sCmd) {
  const std::shared_ptr<IMachineControl> machine = cmds_->MachineControl();
  if (!machine)
    return;
  machine->setPortOpen(true);
  machine->ResetDevice(sCmd);
  machine->setPortOpen(false);
}

std::shared_ptr<ICmds> frmSequenceEditor::OrbelleCmds() const { return cmds_; }
QString frmSequenceEditor::GlobalValueList() const { return oCmdFields ? oCmdFields->GlobalValueList : QString(); }

std::shared_ptr<ICmd> frmSequenceEditor::templateOf(const QString &key) const {
  const auto templates = cmds_->CmdTemplates();
  return templates ? templates->Item(TemplateKeyOf(key)) : nullptr;
}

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
  panelPictures_.insert(key, picture);
}

void frmSequenceEditor::SetStatusText(const QString &text) { SetPanel(QStringLiteral("Status"), text); }

// ---- tree nodes -----------------------------------------------------------

void frmSequenceEditor::setNodeImage(QTreeWidgetItem *node, const QString &imageKey) {
  if (!node)
    return;
  Quiet quiet(quiet_);
  node->setData(0, kImageRole, imageKey);
  auto it = icons_.find(imageKey);
  if (it == icons_.end())
    it = icons_.insert(imageKey, host_.CommandImage(imageKey));
  node->setIcon(0, *it);
}

void frmSequenceEditor::setNodeText(QTreeWidgetItem *node, const Fields &record) {
  if (!node)
    return;
  Quiet quiet(quiet_);
  node->setText(0, NodeNotInstalled(node) ? record.Text + kNotInstalled : record.Text);
}

void frmSequenceEditor::setNodeChecked(QTreeWidgetItem *node, bool checked) {
  if (!node)
    return;
  Quiet quiet(quiet_);
  node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// A node for a record; a record whose command is not installed keeps its
// caption, is marked as such and never gets an editing frame.
QTreeWidgetItem *frmSequenceEditor::makeNode(const QString &key, const Fields *record, const QString &text) {
  Quiet quiet(quiet_);
  auto *node = new QTreeWidgetItem;
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  node->setData(0, kKeyRole, key);
  node->setCheckState(0, Qt::Unchecked);
  if (!templateOf(key)) {
    node->setData(0, kNotInstalledRole, true);
    QFont font = node->font(0);
    font.setItalic(true);
    node->setFont(0, font);
    node->setForeground(0, QBrush(Qt::gray));
    if (record)
      node->setToolTip(0, failLines(record->FailText));
  }
  node->setText(0, NodeNotInstalled(node) ? text + kNotInstalled : text);
  return node;
}

QTreeWidgetItem *frmSequenceEditor::AddTreeNode(const QString &relativeKey, const QString &templateKey,
                                                const QString &text, const QString &imageKey, bool addRecord) {
  QString relative = relativeKey;
  qint32 rel = 0;
  if (!relative.isEmpty()) {
    const auto templates = CmdTemplates();
    if (!templates)
      return nullptr;
    rel = InsertPosition(templateKey, relative, *tree_, *templates);
    if (rel == placement::Refused)
      return nullptr;
  }
  const QString key = templateKey + u'.' + QString::number(oCmdFields->NextKey());
  QTreeWidgetItem *node = makeNode(key, nullptr, text);
  placeNode(node, rel, rel == 0 ? nullptr : nodes_.value(relative));
  nodes_.insert(key, node);
  setNodeImage(node, imageKey);

  if (addRecord) {
    const auto cmd = templateOf(key);
    if (cmd) {
      const auto module = oCmdFields->FileInfo().ObjectModules()->Add(cmd->ModuleName());
      if (module && cmd->ModuleName() != QLatin1String("Intrinsic"))
        module->ValidationXML = cmds_->ValidationXML();
      const auto form = cmd->Form();
      QTreeWidgetItem *parent = node->parent();
      if (!parent)
        oCmdFields->AddFields(form.get(), QString(), key);
      else if (rel == 0 || rel == placement::Previous)
        oCmdFields->AddFields(form.get(), NodeKey(parent), key, NodeKey(parent));
      else
        oCmdFields->AddFields(form.get(), NodeKey(parent), key, relative);
    }
  }
  if (const auto record = oCmdFields->Item(key))
    setNodeText(node, *record);
  {
    Quiet quiet(quiet_);
    for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
      up->setExpanded(true);
    tvwList->setCurrentItem(node);
  }
  current_ = node;
  if (templateKey.contains(QLatin1String("SCRIPTFILEEXECUTE")))
    mbHasScriptCmd = true;
  return node;
}

void frmSequenceEditor::AddAllNodes(QTreeWidget &tree, CmdFields &document) {
  document.GlobalValueList.clear();
  // Another tree (the clipboard's) only shows its document: this window's
  // document, its module counts and its script flag, stay as they are.
  // This window's tree is indexed already; another tree (the clipboard's)
  // is indexed here from the roots it holds.
  QHash<QString, QTreeWidgetItem *> otherNodes;
  const bool own = &tree == tvwList;
  QHash<QString, QTreeWidgetItem *> &index = own ? nodes_ : otherNodes;
  if (!own)
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      otherNodes.insert(NodeKey(tree.topLevelItem(i)), tree.topLevelItem(i));

  std::optional<sequencefile::FileProgress> progress;
  if (own && document.FileInfo().Filename != editorstrings::Load(426)) {
    progress.emplace(editorstrings::Load(442) + u' ' + document.FileInfo().Filename, editorstrings::Load(441));
    progress->SetMax(document.Count());
  }
  Quiet quiet(quiet_);
  tree.setUpdatesEnabled(false);
  if (own)
    mbHasScriptCmd = false;
  const auto templates = CmdTemplates();
  for (const auto &record : document) {
    const QString type = TemplateKeyOf(record->Key);
    const auto cmd = templates ? templates->Item(type) : nullptr;
    if (cmd && own)
      oCmdFields->FileInfo().ObjectModules()->Add(cmd->ModuleName());
    if (!cmd || !cmd->Root()) {
      QTreeWidgetItem *node = makeNode(record->Key, record.get(), record->Text);
      if (QTreeWidgetItem *parent = index.value(record->ParentKey))
        parent->addChild(node);
      else
        tree.addTopLevelItem(node);
      index.insert(record->Key, node);
      if (own)
        setNodeImage(node, record->Valid ? type : type + QStringLiteral("INVALID"));
      else {
        node->setData(0, kImageRole, record->Valid ? type : type + QStringLiteral("INVALID"));
        node->setIcon(0, host_.CommandImage(NodeImageKey(node)));
      }
    }
    if (QTreeWidgetItem *node = index.value(record->Key))
      node->setCheckState(0, record->Selected ? Qt::Checked : Qt::Unchecked);
    document.UpdateGlobalValueLists(record->Key, false);
    if (record->Key.contains(kGlobalValue))
      document.GlobalValueList = document.GlobalValueList + u'|' + record->Key + u'|';
    if (own && record->Key.contains(QLatin1String("SCRIPTFILEEXECUTE.")))
      mbHasScriptCmd = true;
    if (progress)
      progress->Add();
  }
  tree.setUpdatesEnabled(true);
}

// ---- registers -------------------------------------------------------------

void frmSequenceEditor::RegisterNodes(const QString &parentKey) {
  // Checking every ticked command looks the settings up thousands of times:
  // the files are compared with the disk once for the whole walk.
  const IniBatch settingsBatch;
  if (parentKey.isEmpty())
    registers_.fill(QVariant::fromValue<qint16>(0));
  const auto templates = CmdTemplates();
  // The ticked records of each parent, in document order, gathered in one
  // pass so that the walk does not rescan the document for every container.
  QHash<QString, QList<Fields *>> ticked;
  for (const auto &record : *oCmdFields)
    if (record->Selected)
      ticked[record->ParentKey].append(record.get());

  static const auto registerKeys = [] {
    std::array<std::pair<QString, QString>, 21> keys;
    for (int n = 1; n <= 20; ++n)
      keys[n] = {QStringLiteral("VALIDATE:Register%1").arg(n), QStringLiteral("VALIDATE:Register%1Locked").arg(n)};
    return keys;
  }();

  std::function<void(const QString &)> walk = [&](const QString &parent) {
    for (Fields *record : ticked.value(parent)) {
      const auto cmd = templates ? templates->Item(TemplateKeyOf(record->Key)) : nullptr;
      QTreeWidgetItem *node = nodes_.value(record->Key);
      for (int n = 1; n <= 20; ++n) {
        const auto field = record->Item(registerKeys[n].first);
        if (!field)
          continue;
        if (const auto locked = record->Item(registerKeys[n].second)) {
          if (locked->Value.toBool())
            registers_[n] = field->Value;
          field->Value = registers_[n];
        } else {
          field->Value = registers_[n].isValid() ? registers_[n] : QVariant::fromValue<qint16>(0);
        }
      }
      // A command whose plug-in is not installed cannot be checked: it
      // stays invalid with the reason the reader gave.
      if (!cmd)
        continue;
      oCmdFields->ValidateFields(cmd->Form().get(), record->Key, false);
      setNodeImage(node, record->Valid ? cmd->Key() : cmd->Key() + QStringLiteral("INVALID"));
      if (cmd->Children())
        walk(record->Key);
      record->Changed = false;
    }
  };
  walk(parentKey);
}

// ---- selection and the pane -----------------------------------------------

void frmSequenceEditor::SelectNode(QTreeWidgetItem *Node) {
  if (busy_ || closingWithoutSaving_)
    return;
  current_ = Node;
  if (Node) {
    Quiet quiet(quiet_);
    tvwList->setCurrentItem(Node);
  }
  QString key = NodeKey(Node);
  if (key.contains(kGlobalValue))
    DrawCmd(key, false);
  else
    DrawCmd(key, true);
}

void frmSequenceEditor::ShowNode(const QString &sKey) {
  if (!sKey.isEmpty())
    SelectNode(nodes_.value(sKey));
}

bool frmSequenceEditor::frameInPane() const {
  QWidget *frame = shownForm_ ? shownForm_->Frame() : nullptr;
  return frame && frame->parentWidget() == picCmd;
}

void frmSequenceEditor::ClearCmd() {
  QString k = cmdTag_;
  if (k.isEmpty())
    return;
  const auto record = oCmdFields->Item(k);
  const bool wasChanged = record && record->Changed;
  const auto cmd = templateOf(k);
  // The form is stored only into a record of its own type, and only while
  // its frame is in this pane: otherwise another editor (or another
  // command) has loaded the form since, and its values are not ours.
  const bool ownForm = shownForm_ && cmd && cmd->Form() == shownForm_ && frameInPane();
  const bool globalValueForm = shownForm_ && shownForm_->Title().toUpper() == QLatin1String("GLOBAL VALUE");
  if (ownForm && k.contains(kGlobalValue))
    k = storeGlobalValue(shownForm_.get(), k, true);
  else if (ownForm && !globalValueForm)
    oCmdFields->SetFields(shownForm_.get(), k);
  const auto stored = oCmdFields->Item(k);
  if (k.contains(QLatin1String("EXTERNALSUBROUTINE")) && wasChanged)
    LoadExternalFile();
  if (stored)
    setNodeText(nodes_.value(k), *stored);
  if (stored && stored->Changed)
    ValidateFields(false);
  if (shownForm_ && frameInPane()) {
    shownForm_->Frame()->hide();
    shownForm_->Frame()->setParent(nullptr);
  }
  cmdTag_.clear();
}

void frmSequenceEditor::DrawCmd(QString &sKey, bool bClearCmd) {
  if (bClearCmd) {
    ClearCmd();
    sKey = NodeKey(tvwList->currentItem());
  }
  const auto cmd = templateOf(sKey);
  QTreeWidgetItem *node = nodes_.value(sKey);
  cmdTag_ = sKey;
  SetPanel(QStringLiteral("CmdKey"), sKey);
  const auto record = oCmdFields->Item(sKey);
  if (!cmd) {
    // Nothing to edit (no command, or one whose plug-in is not installed):
    // the reason is shown instead of a frame.
    const QString reasons = record ? failLines(record->FailText) : QString();
    const bool wasVisible = txtErrors->isVisible();
    txtErrors->setPlainText(reasons);
    txtErrors->setVisible(!reasons.isEmpty());
    if (wasVisible != txtErrors->isVisible())
      SizeControls();
    cmdButton(8)->setEnabled(false);
    ShowCommandsValidity();
    return;
  }
  shownForm_ = cmd->Form();
  if (!shownForm_)
    return;
  shownForm_->setParent(this);
  if (QWidget *frame = shownForm_->Frame()) {
    frame->setParent(picCmd);
    frame->move(0, 0);
    frame->raise();
  }
  oCmdFields->GetFields(shownForm_.get(), sKey);
  ValidateFields(true);
  if (record)
    setNodeText(node, *record);
  cmdButton(8)->setEnabled(cmd->CanTest());
  if (record) {
    if (record->Valid) {
      setNodeImage(node, cmd->Key());
    } else {
      setNodeImage(node, cmd->Key() + QStringLiteral("INVALID"));
      txtErrors->setPlainText(failLines(record->FailText));
    }
  }
  oCmdFields->UpdateGlobalValueLists(NodeKey(node), false);
  ShowCommandsValidity();
  if (QWidget *frame = shownForm_->Frame()) {
    frame->resize(picCmd->size());
    frame->setVisible(true);
  }
  picCmd->setEnabled(!IsInExternalSubRoutine(*tree_, cmdTag_));
}

void frmSequenceEditor::ValidateFields(bool bForceCheck) {
  if (txtErrors->toPlainText() == editorstrings::Load(437))
    return;
  const bool wasVisible = txtErrors->isVisible();
  const auto record = oCmdFields->Item(CurrentKey());
  const auto shown = oCmdFields->Item(cmdTag_);
  if (record && shown && (record->Changed || bForceCheck)) {
    const QString setting =
        IniHelper().ReadValue(QStringLiteral("Rules"), QStringLiteral("AutoCorrect"),
                              AppDataFile(cmds_->ID() + QStringLiteral(".ini")), QStringLiteral("0"));
    const bool autoCorrect = conv::ToBoolean(setting).value_or(false);
    const bool valid = oCmdFields->ValidateFields(shownForm_.get(), cmdTag_, autoCorrect);
    if (!valid && shown->FailText.contains(editorstrings::Load(422)))
      oCmdFields->GetFields(shownForm_.get(), cmdTag_);
  }
  const QString reasons = shown ? failLines(shown->FailText) : QString();
  txtErrors->setPlainText(reasons);
  if (reasons.isEmpty()) {
    txtErrors->hide();
  } else {
    txtErrors->show();
    if (shown)
      setNodeText(current_, *shown);
  }
  if (wasVisible != txtErrors->isVisible())
    SizeControls();
}

void frmSequenceEditor::ShowCommandsValidity() {
  for (const auto &record : *oCmdFields) {
    if (record->Key.contains(runstate::QueryKey()))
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
  if (!run.LastRunDate.isEmpty()) {
    info.LastRunDate = run.LastRunDate;
    info.LastRunDuration = run.LastRunDuration;
  }
  SetPanel(QStringLiteral("Status"), editorstrings::Load(402), QStringLiteral("Save"));
  SetPanel(QStringLiteral("LastRun"),
           info.LastRunDate.isEmpty() ? QString() : editorstrings::Load(416) + u' ' + info.LastRunDate);
  if (!executing_)
    UpdateFileValidation(-1);
}

// ---- the window's state -----------------------------------------------------

bool frmSequenceEditor::Changed() const { return oCmdFields && oCmdFields->Changed; }

void frmSequenceEditor::setChanged(bool vNewValue) {
  if (!vNewValue || executing_ || !oCmdFields)
    return;
  QString key = CurrentKey();
  const auto record = oCmdFields->Item(key);
  if (record)
    oCmdFields->Changed = oCmdFields->Changed || record->Changed;
  DrawCmd(key, true);
  if (record)
    setNodeText(nodes_.value(key), *record);
  RegisterNodes();
  // Only a document that has changes is shown as changed: selecting and
  // storing an untouched command changes nothing.
  if (oCmdFields->Changed) {
    ShowChangedStatus();
    oCmdFields->FileInfo().clearSequenceFailText();
    lblPipettor->clear();
  }
}

void frmSequenceEditor::setExecuting(bool bNewValue) {
  executing_ = bNewValue;
  tvwList->setEnabled(!bNewValue);
  const QString date = oCmdFields ? oCmdFields->FileInfo().LastRunDate : QString();
  if (bNewValue)
    SetPanel(QStringLiteral("LastRun"), editorstrings::Load(434));
  else
    SetPanel(QStringLiteral("LastRun"), date.isEmpty() ? QString() : editorstrings::Load(416) + u' ' + date);
}

void frmSequenceEditor::onTimer() {
  if (executing_)
    return;
  const auto control = cmds_->MachineControl();
  SetPanel(QStringLiteral("LastRun"),
           editorstrings::Load(414) + QStringLiteral(": ") + (control ? control->Status().toString() : QString()));
}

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
  oCmdFields->FileInfo().SequenceValid = fileValid_;
  lblPipettor->setText(fileValid_ ? QString() : oCmdFields->FileInfo().SequenceFailText());
  SetPanel(QStringLiteral("ValidFile"), text, picture);
}

void frmSequenceEditor::ResetEditor() {
  for (const auto &record : *oCmdFields)
    if (QTreeWidgetItem *node = nodes_.value(record->Key))
      setNodeChecked(node, record->Selected);
}

// ---- opening a file -----------------------------------------------------------

bool frmSequenceEditor::GetSequenceFile(const QString &filename) {
  QString name = filename;
  QString path;
  const int slash = qMax(int(name.lastIndexOf(u'/')), int(name.lastIndexOf(u'\\')));
  if (slash >= 0) {
    path = name.left(slash);
    name = name.mid(slash + 1);
  }
  return GetSequenceFile(name, path);
}

bool frmSequenceEditor::GetSequenceFile(QString &sFilename, QString &sPath) {
  // Reading the commands and checking them look the settings up thousands
  // of times: the files are compared with the disk once for the opening.
  const IniBatch settingsBatch;
  busy_ = true;
  for (const auto &[type, text] : {std::pair{QStringLiteral("MAINSEQUENCE"), QStringLiteral("Main Sequence")},
                                   std::pair{QStringLiteral("SUBROUTINESECTION"), QStringLiteral("Procedures")}}) {
    const QTreeWidgetItem *root = AddTreeNode(QString(), type, text, type, true);
    if (const auto record = oCmdFields->Item(NodeKey(root))) {
      record->Selected = true;
      record->Valid = true;
    }
  }
  ::FileInfo &info = oCmdFields->FileInfo();
  if (sFilename.isEmpty())
    info.GetFileName(sFilename, sPath, ::FileInfo::ShowOpen);
  SetPanel(QStringLiteral("Status"), editorstrings::Load(415) + QStringLiteral("..."), QStringLiteral("Save"));
  const QString newName = editorstrings::Load(426);
  const bool isNew = sFilename.isEmpty() || sFilename == newName;
  info.Filename = sFilename.isEmpty() ? newName : sFilename;
  info.Path = sPath;
  info.ModuleName = cmds_->Caption();
  SetPanel(QStringLiteral("Caption"), info.ModuleName);
  setWindowTitle(info.Filename);

  if (!isNew && !oCmdFields->ReadFile(CmdTemplates().get())) {
    // A file that cannot be read opens no window: the user is told why.
    busy_ = false;
    const QString reason = oCmdFields->LastError().isEmpty()
                               ? QStringLiteral("The file \"%1\" could not be read.").arg(info.FullPath())
                               : oCmdFields->LastError();
    MsgBox(reason, msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
    return false;
  }
  const bool storedValid = info.SequenceValid;
  if (const auto module = info.ObjectModules()->Item(info.ModuleName))
    module->ValidationXML = cmds_->ValidationXML();
  Password = info.Password;
  txtDescription->setText(info.Description);
  if (!info.LastRunDate.isEmpty())
    SetPanel(QStringLiteral("LastRun"), editorstrings::Load(416) + u' ' + info.LastRunDate);
  // A run lock without an edit lock (written by other programs) still
  // shows, and its box stays enabled so that it can be cleared.
  chkLock[0]->setChecked(info.EditLock != 0);
  chkLock[1]->setChecked(info.RunLock != 0);
  chkLock[1]->setEnabled(chkLock[0]->isChecked() || chkLock[1]->isChecked());
  if (chkLock[0]->isChecked() && !Password.IsEmpty()) {
    userValidated_ = false;
    if (host_.AskEditPassword(*this))
      userValidated_ = true;
  } else {
    userValidated_ = true;
  }
  AddAllNodes(*tvwList, *oCmdFields);
  if (userValidated_) {
    picTitles->setEnabled(true);
    picCmd->setEnabled(true);
    SetPanel(QStringLiteral("Status"), QString());
  } else {
    SetPanel(QStringLiteral("Status"), editorstrings::Load(417), QStringLiteral("Locked"));
    cmdButton(6)->setEnabled(false);
    cmdButton(7)->setEnabled(false);
    chkLock[0]->setEnabled(false);
    chkLock[1]->setEnabled(false);
    txtDescription->setReadOnly(true);
    txtDescription->setBackgroundRole(QPalette::Button);
    lblTitle->setEnabled(false);
  }
  if (info.Filename != newName)
    host_.BuildMRU(info.Path, info.Filename);
  oCmdFields->Changed = false;
  busy_ = false;
  // The root is shown and every command checked; a file just opened has no
  // changes, so the root is not marked changed on the way.
  current_ = nodes_.value(kMainSequence);
  SelectNode(current_);
  setChanged(true);
  UpdateFileValidation(storedValid ? 0 : -1);
  return true;
}

void frmSequenceEditor::ShowReaderWarnings(const QStringList &warnings) {
  if (warnings.isEmpty())
    return;
  MsgBox(warnings.join(QStringLiteral("\r\n")), msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
}

// ---- adding commands -----------------------------------------------------------

void frmSequenceEditor::Toolbox_ButtonClick(const QString &sKey, const QString &sText) {
  if (testMode_ || !userValidated_)
    return;
  setChanged(true);
  QTreeWidgetItem *selected = tvwList->currentItem();
  QTreeWidgetItem *node = selected ? AddTreeNode(NodeKey(selected), sKey, sText, sKey, true) : nullptr;
  if (node) {
    const QString key = NodeKey(node);
    cmdTag_ = key;
    setNodeChecked(node, true);
    if (const auto record = oCmdFields->Item(key)) {
      record->Selected = true;
      record->Valid = true;
      record->Changed = true;
    }
    RegisterNodes();
    SelectNode(node);
    // A new command is a change of the document.
    oCmdFields->Changed = true;
    ShowChangedStatus();
  }
  focusTree();
}

// ---- check marks -----------------------------------------------------------------

void frmSequenceEditor::ChangeNodeCheckDown(QTreeWidgetItem *oParentNode, bool bChecked) {
  if (!oParentNode)
    return;
  std::function<void(QTreeWidgetItem *)> down = [&](QTreeWidgetItem *node) {
    setNodeChecked(node, bChecked);
    if (const auto record = oCmdFields->Item(NodeKey(node))) {
      record->Selected = bChecked;
      record->Changed = true;
    }
    for (int i = 0; i < node->childCount(); ++i)
      down(node->child(i));
  };
  down(oParentNode);
  oCmdFields->Changed = true;
  ShowChangedStatus();
}

void frmSequenceEditor::ChangeNodeCheckUp(QTreeWidgetItem *oChildNode) {
  for (QTreeWidgetItem *node = oChildNode; node; node = node->parent()) {
    if (node->checkState(0) == Qt::Checked)
      continue;
    setNodeChecked(node, true);
    if (const auto record = oCmdFields->Item(NodeKey(node))) {
      record->Selected = true;
      record->Changed = true;
    }
  }
  oCmdFields->Changed = true;
  ShowChangedStatus();
}

void frmSequenceEditor::onItemChanged(QTreeWidgetItem *item, int column) {
  if (quiet_ || busy_ || column != 0 || !item)
    return;
  const auto record = oCmdFields->Item(NodeKey(item));
  const bool checked = item->checkState(0) == Qt::Checked;
  if (record && record->Selected == checked)
    return; // not a change of the check mark
  ChangeNodeCheckDown(item, checked);
  if (checked)
    ChangeNodeCheckUp(item);
}

// ---- keys and mouse ----------------------------------------------------------------

void frmSequenceEditor::focusTree() {
  if (tvwList->isEnabled())
    tvwList->setFocus();
}

void frmSequenceEditor::onKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers shift = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V)
    pendingEditKey_ = shift == Qt::ControlModifier ? key : 0;
}

void frmSequenceEditor::onKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers shift = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (key) {
  case Qt::Key_Delete:
    if (shift == Qt::NoModifier)
      DeleteNode();
    break;
  case Qt::Key_Up:
  case Qt::Key_Down:
    setChanged(true);
    SelectNode(tvwList->currentItem());
    break;
  case Qt::Key_Control:
  case Qt::Key_C:
  case Qt::Key_X:
  case Qt::Key_V: {
    // Ctrl+C, Ctrl+X and Ctrl+V act when the first of their two keys is let
    // go, whichever that is: letting Ctrl go first must not lose the command.
    const int pending = std::exchange(pendingEditKey_, 0);
    const int letter = key == Qt::Key_Control ? pending : key;
    if (letter == 0 || (shift != Qt::ControlModifier && pending != letter))
      break;
    if (letter == Qt::Key_C)
      host_.EditCopy();
    else if (letter == Qt::Key_X)
      host_.EditCut();
    else
      host_.EditPaste();
    focusTree();
    break;
  }
  default: break;
  }
}

void frmSequenceEditor::onMousePress(const QPoint &pos) {
  if (host_.ToolboxParent() != this)
    return;
  setChanged(true);
  collapsing_ = false;
  if (QTreeWidgetItem *node = tvwList->itemAt(pos))
    SelectNode(node);
}

void frmSequenceEditor::onMouseRelease(Qt::MouseButton button, const QPoint &pos) {
  if (button != Qt::RightButton)
    return;
  QTreeWidgetItem *node = tvwList->itemAt(pos);
  const auto templates = CmdTemplates();
  if (!node || !templates)
    return;
  const PopupCommands offer = FilterPopupCommands(NodeKey(node), *templates);
  host_.ShowEditPopup(offer.visible, offer.none, tvwList->viewport()->mapToGlobal(pos));
}

bool frmSequenceEditor::eventFilter(QObject *watched, QEvent *event) {
  // While the program changes the tree or the document (opening a file lets
  // window messages through), the user's events do nothing.
  if (busy_)
    return QWidget::eventFilter(watched, event);
  if (watched == tvwList && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!key->isAutoRepeat())
      onKeyDown(key->key(), key->modifiers());
  } else if (watched == tvwList && event->type() == QEvent::KeyRelease) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!key->isAutoRepeat())
      onKeyUp(key->key(), key->modifiers());
  } else if (watched == tvwList->viewport()) {
    // A drag keeps the pointer from the press that began it until the
    // button is let go: the tree's own handling of the moves (which would
    // drag the selection along) is left out meanwhile.
    if (event->type() == QEvent::MouseMove) {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      if (dragging_) {
        dragMoved(mouse->position().toPoint());
        return true;
      }
      if (mouse->buttons() == Qt::LeftButton && BeginDrag(tvwList->itemAt(mouse->position().toPoint()))) {
        startDrag();
        dragMoved(mouse->position().toPoint());
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease && dragging_) {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      if (mouse->button() == Qt::LeftButton)
        dragReleased(mouse->position().toPoint());
      return true;
    } else if (event->type() == QEvent::MouseButtonPress)
      onMousePress(static_cast<QMouseEvent *>(event)->position().toPoint());
    else if (event->type() == QEvent::MouseButtonRelease) {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      onMouseRelease(mouse->button(), mouse->position().toPoint());
    }
  } else if ((watched == picCmd || watched == picFrame || watched == picHsbScroll) &&
             event->type() == QEvent::MouseButtonPress) {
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

void frmSequenceEditor::onDescriptionEdited(const QString &text) {
  if (busy_)
    return;
  oCmdFields->FileInfo().Description = text;
  // A new title is a change of the document.
  oCmdFields->Changed = true;
  ShowChangedStatus();
}

// ---- the pane's buttons and test mode ----------------------------------------------

void frmSequenceEditor::cmdButton_Click(int Index) {
  switch (Index) {
  case 2:
    host_.ShowHelp(shownForm_ ? shownForm_->HelpContextID() : 0);
    focusTree();
    break;
  case 6:
    setChanged(true);
    focusTree();
    break;
  case 7:
    oCmdFields->GetFields(shownForm_.get(), cmdTag_);
    focusTree();
    break;
  case 8: {
    // Running commands one by one is running the file: a run lock asks its
    // password first.
    if (!testMode_ && !RunUnlocked())
      break;
    cmdButton(8)->setEnabled(false);
    picCmd->setEnabled(false);
    tvwFocus->setFocus();
    SetEditMode(!testMode_);
    if (testMode_) {
      host_.EndTest(*this);
      if (const auto query = oCmdFields->Item(runstate::QueryKey()))
        while (query->Count() > 0)
          query->Remove(1);
    } else {
      host_.TestCommand(*this, cmdTag_);
    }
    testMode_ = !testMode_;
    tvwFocus->setFocus();
    cmdButton(8)->setEnabled(true);
    picCmd->setEnabled(true);
    tvwFocus->setFocus();
    break;
  }
  default: break;
  }
}

void frmSequenceEditor::TestCmd() {
  if (RunUnlocked())
    host_.TestCommand(*this, cmdTag_);
}

bool frmSequenceEditor::RunUnlocked() {
  const ::FileInfo &info = oCmdFields->FileInfo();
  if (info.RunLock == 0 || info.Password.IsEmpty())
    return true;
  return host_.AskRunPassword(*this);
}

void frmSequenceEditor::SetEditMode(bool bTestMode) {
  oCmdFields->SetFields(shownForm_.get(), cmdTag_);
  for (QWidget *w :
       {static_cast<QWidget *>(txtDescription), static_cast<QWidget *>(chkLock[0]), static_cast<QWidget *>(chkLock[1]),
        static_cast<QWidget *>(cmdButton(6)), static_cast<QWidget *>(cmdButton(7)), static_cast<QWidget *>(tvwList)})
    w->setEnabled(!bTestMode);
  if (bTestMode) {
    cmdButton(8)->setText(editorstrings::Load(435));
    txtDescription->setBackgroundRole(QPalette::Button);
    txtErrors->setPlainText(editorstrings::Load(437));
    txtErrors->show();
  } else {
    cmdButton(8)->setText(editorstrings::Load(436));
    txtDescription->setBackgroundRole(QPalette::Base);
    // The note goes with test mode, so edited commands are validated again
    // at once.
    txtErrors->clear();
    txtErrors->hide();
  }
  SizeControls();
  if (shownForm_)
    shownForm_->setTestMode(bTestMode);
}

// ---- activation ---------------------------------------------------------------------

void frmSequenceEditor::DoDeactivate() {
  QString key = cmdTag_;
  if (host_.ToolboxParent() == this) {
    DrawCmd(key, true);
    oCmdFields->SetFields(shownForm_.get(), cmdTag_);
    if (const auto record = oCmdFields->Item(cmdTag_))
      setNodeText(nodes_.value(cmdTag_), *record);
  }
  if (shownForm_ && frameInPane()) {
    shownForm_->Frame()->hide();
    shownForm_->Frame()->setParent(nullptr);
  }
  key = cmdTag_;
  DrawCmd(key, false);
  picBuffer->setGeometry(picCmd->geometry());
  CaptureWindowImage(picCmd, picBuffer, 0, 0, 0, 0);
  picBuffer->show();
  picBuffer->raise();
  vsbScroll->raise();
  picHsbScroll->raise();
  picCmd->hide();
}

void frmSequenceEditor::DoActivate() {
  host_.SetToolboxParent(this);
  picCmd->show();
  QString key = cmdTag_;
  if (!key.isEmpty())
    DrawCmd(key, false);
  picBuffer->hide();
  ResetEditor();
}

void CaptureWindowImage(QWidget *source, QLabel *destination, int sourceX, int sourceY, int destX, int destY) {
  if (!source || !destination)
    return;
  const QPixmap shot = source->grab(QRect(sourceX, sourceY, source->width(), source->height()));
  QPixmap canvas(destination->size().expandedTo(QSize(1, 1)));
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawPixmap(destX, destY, shot);
  painter.end();
  destination->setPixmap(canvas);
}

// ---- closing and saving ----------------------------------------------------------------

bool frmSequenceEditor::Form_Unload() {
  if (testMode_ || executing_)
    return true;
  SelectNode(nodes_.value(kMainSequence));
  bool cancel = false;
  if (oCmdFields->Changed) {
    switch (MsgBox(editorstrings::Load(401), msgbox::YesNoCancel | msgbox::Exclamation, editorstrings::Load(9))) {
    case msgbox::Yes: cancel = !SaveFile(false); break;
    case msgbox::No: closingWithoutSaving_ = true; break;
    default: cancel = true; break;
    }
  }
  if (cancel)
    return true;
  ClearCmd();
  host_.RemoveLoadedForm(property("Tag").toInt());
  while (oCmdFields->Count() > 0)
    oCmdFields->Remove(1);
  while (oRunCmdFields->Count() > 0)
    oRunCmdFields->Remove(1);
  current_ = nullptr;
  host_.ShowPipettorName();
  return false;
}

bool frmSequenceEditor::SaveFile(bool bLoadDialogue) {
  if (!cmdTag_.isEmpty()) {
    QString key = cmdTag_;
    DrawCmd(key, true);
  }
  QApplication::setOverrideCursor(Qt::BusyCursor);
  ::FileInfo &info = oCmdFields->FileInfo();
  const QString newName = editorstrings::Load(426);
  bool result = false;
  if (windowTitle() == newName || userValidated_ || bLoadDialogue) {
    QString name = info.Filename;
    QString path = info.Path;
    if (name.toUpper() == newName.toUpper() || bLoadDialogue) {
      if (info.GetFileName(name, path, ::FileInfo::ShowSave).isEmpty()) {
        QApplication::restoreOverrideCursor();
        return false;
      }
    }
    if (name.toUpper() != newName.toUpper() && !name.isEmpty()) {
      const QString target = path.isEmpty() ? name : path + u'/' + name;
      const bool other = target != info.FullPath();
      if ((other || !userValidated_) && oCmdFields->CheckEditLock(target)) {
        MsgBox(editorstrings::Load(431), msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(4));
      } else {
        // What the document was saved as, to go back to when the write fails.
        const QString oldName = info.Filename;
        const QString oldPath = info.Path;
        const qint16 oldEditLock = info.EditLock;
        const qint16 oldRunLock = info.RunLock;
        const LockPassword oldPassword = info.Password;
        const bool readOnlyCopy = !userValidated_;
        if (readOnlyCopy) {
          // A document opened read-only is saved under a new name as an
          // unlocked copy.
          info.RunLock = 0;
          info.EditLock = 0;
          info.Password.Clear();
        }
        info.Filename = name;
        info.Path = path;
        if (oCmdFields->SaveFile(CmdTemplates().get())) {
          if (readOnlyCopy) {
            busy_ = true;
            applyLockBoxes(false, false);
            chkLock[0]->setEnabled(true);
            chkLock[1]->setEnabled(false);
            txtDescription->setEnabled(true);
            txtDescription->setReadOnly(false);
            txtDescription->setBackgroundRole(QPalette::Base);
            lblTitle->setEnabled(true);
            picTitles->setEnabled(true);
            busy_ = false;
          }
          oCmdFields->Changed = false;
          SetPanel(QStringLiteral("Status"), QString());
          result = true;
          setWindowTitle(info.Filename);
          host_.ShowCurrentFile(windowTitle());
          host_.BuildMRU(info.Path, info.Filename);
        } else {
          // Nothing was written: the document keeps its name, its locks and
          // its changes, and the user learns why.
          info.Filename = oldName;
          info.Path = oldPath;
          info.EditLock = oldEditLock;
          info.RunLock = oldRunLock;
          info.Password = oldPassword;
          oCmdFields->Changed = true;
          const QString reason = oCmdFields->LastError().isEmpty()
                                     ? QStringLiteral("The file \"%1\" could not be written.").arg(target)
                                     : oCmdFields->LastError();
          QApplication::restoreOverrideCursor();
          MsgBox(reason, msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
          QApplication::setOverrideCursor(Qt::BusyCursor);
        }
      }
    }
  }
  lblPipettor->clear();
  QApplication::restoreOverrideCursor();
  return result;
}

// ---- locks ----------------------------------------------------------------------------

void frmSequenceEditor::applyLockBoxes(bool edit, bool run) {
  chkLock[0]->setChecked(edit);
  chkLock[1]->setChecked(run);
}

void frmSequenceEditor::chkLock_Click(int Index) {
  if (busy_)
    return;
  if (Index == 0) {
    SetLock(0, 1);
    if (chkLock[0]->isChecked()) {
      chkLock[1]->setEnabled(true);
    } else {
      const bool runWasSet = chkLock[1]->isChecked();
      chkLock[1]->setChecked(false);
      chkLock[1]->setEnabled(false);
      if (runWasSet)
        SetLock(1, 0);
    }
    return;
  }
  // A run lock without an edit lock is cleared only by its owner.
  if (!chkLock[1]->isChecked() && !chkLock[0]->isChecked() && oCmdFields->FileInfo().RunLock != 0 &&
      !Password.IsEmpty() && !host_.AskRunPassword(*this)) {
    busy_ = true;
    chkLock[1]->setChecked(true);
    busy_ = false;
    return;
  }
  SetLock(1, 0);
  if (!chkLock[0]->isChecked() && !chkLock[1]->isChecked())
    chkLock[1]->setEnabled(false);
}

void frmSequenceEditor::SetLock(int thisIndex, int otherIndex) {
  ::FileInfo &info = oCmdFields->FileInfo();
  const LockPassword oldPassword = info.Password;
  const qint16 oldEdit = info.EditLock;
  const qint16 oldRun = info.RunLock;
  busy_ = true;
  if (chkLock[thisIndex]->isChecked() && Password.IsEmpty())
    chkLock[thisIndex]->setChecked(AskLockPassword() == 1);
  if (!chkLock[0]->isChecked() && !chkLock[1]->isChecked())
    Password.Clear();
  if (Password.IsEmpty()) {
    chkLock[thisIndex]->setChecked(false);
    chkLock[otherIndex]->setChecked(false);
  }
  busy_ = false;
  info.Password = Password;
  info.EditLock = chkLock[0]->isChecked() ? 1 : 0;
  info.RunLock = chkLock[1]->isChecked() ? 1 : 0;
  // A lock set or lifted is a change that must reach the file.
  if (!(info.Password == oldPassword) || info.EditLock != oldEdit || info.RunLock != oldRun)
    oCmdFields->Changed = true;
  ShowChangedStatus();
}

int frmSequenceEditor::AskLockPassword() {
  host_.AskLockPassword(*this);
  return Password.IsEmpty() ? 0 : 1;
}

// ---- layout ---------------------------------------------------------------------------

void frmSequenceEditor::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  SizeControls();
}

void frmSequenceEditor::SizeControls() {
  if (!sbStatusBar)
    return;
  const int statusHeight = sbStatusBar->sizeHint().height();
  sbStatusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);
  picTitles->setGeometry(0, 0, width(), picTitles->height());

  editorlayout::Input in;
  in.minimised = isMinimized();
  in.W = tw(width());
  in.H = tw(height());
  in.T = tw(picTitles->height());
  in.S = tw(statusHeight);
  in.E = txtErrors->isVisible() ? tw(txtErrors->height()) : 0;
  in.B = tw(picButtons->height());
  in.HB = tw(hsbScroll->height());
  in.VW = tw(vsbScroll->width());
  in.L = tw(picSeparatorBar->x());
  in.SW = tw(picSeparatorBar->width());
  in.treeLeft = tw(tvwList->x());
  const auto templates = CmdTemplates();
  in.MW = templates ? qint32(tw(templates->MinCmdWidth())) : 0;
  in.MH = templates ? qint32(tw(templates->MinCmdHeight())) : 0;
  in.previousHsbMax = qint16(hsbScroll->maximum());
  in.previousVsbMax = qint16(vsbScroll->maximum());
  const editorlayout::Result r = editorlayout::SizeControls(in);
  if (!r.laidOut)
    return;

  picSeparatorBar->setGeometry(pxRect(r.separator));
  tvwList->setGeometry(pxRect(r.tree));
  picFrame->setGeometry(pxRect(r.frame));
  txtErrors->setGeometry(QRect(pxRect(r.errors).topLeft(), QSize(px(r.errors.width), txtErrors->height())));
  picButtons->setGeometry(QRect(pxRect(r.buttons).topLeft(), QSize(px(r.buttons.width), picButtons->height())));
  auto applyRange = [](QScrollBar *bar, const editorlayout::ScrollRange &range) {
    bar->setMaximum(px(range.max));
    bar->setSingleStep(qMax(1, px(range.smallChange)));
    bar->setPageStep(qMax(1, px(range.largeChange)));
  };
  if (r.hsbStripShown) {
    applyRange(hsbScroll, r.hsbRange);
    picHsbScroll->show();
  } else {
    picHsbScroll->hide();
    hsbScroll->setValue(0);
  }
  if (r.vsbShown) {
    applyRange(vsbScroll, r.vsbRange);
    vsbScroll->show();
  } else {
    vsbScroll->hide();
    vsbScroll->setValue(0);
  }
  picHsbScroll->setGeometry(pxRect(r.hsbStrip));
  if (r.hsb)
    hsbScroll->setGeometry(pxRect(*r.hsb));
  vsbScroll->setGeometry(pxRect(r.vsb));
  picCmd->resize(px(r.cmdWidth), px(r.cmdHeight));
  vsbScroll->raise();
  picHsbScroll->raise();
  if (shownForm_ && frameInPane())
    shownForm_->Frame()->resize(picCmd->size());
}

void frmSequenceEditor::ScrollCmd() {
  picCmd->move(-hsbScroll->value(), -vsbScroll->value());
  if (picCmd->isVisible())
    focusTree();
}

void frmSequenceEditor::separatorDragged(int x) {
  const double left = editorlayout::SeparatorDragLeft(tw(picSeparatorBar->x()), tw(x), tw(width()));
  const int statusHeight = sbStatusBar->sizeHint().height();
  picSeparatorBar->setGeometry(px(left), picSeparatorBar->y(), picSeparatorBar->width(),
                               qMax(0, height() - picSeparatorBar->y() - px(5) - statusHeight));
}

void frmSequenceEditor::separatorReleased() {
  SizeControls();
  focusTree();
}
