#include "frmtoolbox.h"

#include "appdata.h"
#include "frmmain.h"
#include "helpcontexts.h"
#include "ieditorwindow.h"
#include "inihelper.h"
#include "shellstrings.h"
#include "twips.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace {

Qt::DockWidgetArea AreaOf(const QString &side) {
  if (side == QLatin1String("LEFT"))
    return Qt::LeftDockWidgetArea;
  if (side == QLatin1String("RIGHT"))
    return Qt::RightDockWidgetArea;
  if (side == QLatin1String("TOP"))
    return Qt::TopDockWidgetArea;
  if (side == QLatin1String("BOTTOM"))
    return Qt::BottomDockWidgetArea;
  return Qt::NoDockWidgetArea;
}

QString SideOf(Qt::DockWidgetArea area) {
  switch (area) {
  case Qt::LeftDockWidgetArea: return QStringLiteral("LEFT");
  case Qt::RightDockWidgetArea: return QStringLiteral("RIGHT");
  case Qt::TopDockWidgetArea: return QStringLiteral("TOP");
  case Qt::BottomDockWidgetArea: return QStringLiteral("BOTTOM");
  default: return {};
  }
}
} // namespace

frmToolBox::frmToolBox(frmMain &main) : QDockWidget(&main), main_(main) {
  setObjectName(QStringLiteral("frmToolBox"));
  setWindowTitle(shell::Caption(7, QStringLiteral("Toolbox")));
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  ssToolbox_ = new QScrollArea(this);
  ssToolbox_->setObjectName(QStringLiteral("ssToolbox"));
  ssToolbox_->setWidgetResizable(true);
  ssToolbox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ssToolbox_->setFrameShape(QFrame::NoFrame);
  // Only a holder of the buttons: Tab goes from button to button, and the
  // area scrolls to the one that takes the focus.
  ssToolbox_->setFocusPolicy(Qt::NoFocus);
  tbrToolBox_ = new QWidget(ssToolbox_);
  tbrToolBox_->setObjectName(QStringLiteral("tbrToolBox"));
  // The button with the focus stands out: the style's own focus mark on a
  // flat picture button is too faint to follow by keyboard.
  tbrToolBox_->setStyleSheet(
      QStringLiteral("QToolButton:focus { border: 2px solid palette(highlight); border-radius: 3px; }"));
  grid_ = new QGridLayout(tbrToolBox_);
  grid_->setContentsMargins(2, 2, 2, 2);
  grid_->setSpacing(1);
  grid_->setAlignment(Qt::AlignTop);
  ssToolbox_->setWidget(tbrToolBox_);
  setWidget(ssToolbox_);

  moveTimer_ = new QTimer(this);
  moveTimer_->setSingleShot(true);
  moveTimer_->setInterval(300);
  connect(moveTimer_, &QTimer::timeout, this, &frmToolBox::saveFloatPosition);
  connect(this, &QDockWidget::dockLocationChanged, this, [this] { saveDocking(); });
  connect(this, &QDockWidget::topLevelChanged, this, [this] { saveDocking(); });
}

IEditorWindow *frmToolBox::Parent() const { return parent_ ? AsEditorWindow(parent_) : nullptr; }

void frmToolBox::SetParent(IEditorWindow *editor) {
  parent_ = editor ? editor->EditorWidget() : nullptr;
  if (editor)
    main_.ShowCurrentFile(editor->EditorWidget()->windowTitle());
}

void frmToolBox::BuildToolbar(const CmdTemplates *oCmdTemplates, int iSize, bool bShowCaptions) {
  iconSize_ = iSize;
  images_ = BuildToolboxImages(oCmdTemplates, iSize);
  buttons_ = BuildToolboxButtons(oCmdTemplates, bShowCaptions);
  buttonWidgets_.clear();
  while (QLayoutItem *item = grid_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  int row = 0;
  int column = 0;
  for (const ToolboxButton &button : buttons_) {
    if (button.kind == ToolboxButton::Separator) {
      auto *line = new QFrame(tbrToolBox_);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      if (column != 0)
        ++row;
      grid_->addWidget(line, row++, 0, 1, 2);
      column = 0;
      continue;
    }
    // A filler only keeps a place in the grid: the cell stays empty, with
    // nothing in it to reach, name or tell a screen reader of.
    if (button.kind == ToolboxButton::Filler) {
      if (++column == 2) {
        column = 0;
        ++row;
      }
      continue;
    }
    auto *widget = new QToolButton(tbrToolBox_);
    widget->setAutoRaise(true);
    widget->setIconSize(QSize(iSize, iSize));
    widget->setEnabled(button.enabled);
    widget->setObjectName(button.key);
    widget->setIcon(QIcon(images_.value(button.key)));
    widget->setToolTip(button.toolTip);
    // Without captions the button is a picture: its name says what it adds.
    widget->setAccessibleName(button.title);
    widget->setText(button.caption);
    widget->setToolButtonStyle(button.caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    // The buttons take the focus (F6, Tab, the arrow keys); Space and
    // Enter add their command.
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(this);
    const QString key = button.key;
    const QString tip = button.toolTip;
    connect(widget, &QToolButton::clicked, this, [this, key, tip] { buttonClicked(key, tip); });
    buttonWidgets_.insert(key, widget);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid_->addWidget(widget, row, column);
    if (++column == 2) {
      column = 0;
      ++row;
    }
  }
}

QToolButton *frmToolBox::Button(const QString &key) const { return buttonWidgets_.value(key); }

QToolButton *frmToolBox::FocusTarget() const {
  const auto takes = [](const QToolButton *b) { return b && b->isEnabled() && b->isVisible(); };
  if (takes(lastFocused_))
    return lastFocused_;
  for (const ToolboxButton &button : buttons_)
    if (QToolButton *widget = buttonWidgets_.value(button.key); button.kind == ToolboxButton::Command && takes(widget))
      return widget;
  return nullptr;
}

bool frmToolBox::eventFilter(QObject *watched, QEvent *event) {
  auto *button = qobject_cast<QToolButton *>(watched);
  if (button && event->type() == QEvent::FocusIn) {
    lastFocused_ = button;
    // A button scrolled out of the toolbox comes into sight with the focus.
    ssToolbox_->ensureWidgetVisible(button);
  }
  if (button && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() == Qt::NoModifier && moveFocus(button, key->key()))
      return true;
  }
  return QDockWidget::eventFilter(watched, event);
}

bool frmToolBox::moveFocus(QToolButton *from, int key) {
  int dr = 0, dc = 0;
  switch (key) {
  case Qt::Key_Up: dr = -1; break;
  case Qt::Key_Down: dr = 1; break;
  case Qt::Key_Left: dc = -1; break;
  case Qt::Key_Right: dc = 1; break;
  default: return false;
  }
  const int at = grid_->indexOf(from);
  if (at < 0)
    return false;
  int row = 0, column = 0, rows = 0, columns = 0;
  grid_->getItemPosition(at, &row, &column, &rows, &columns);
  // Left and right run on through the rows, up and down stay in the column;
  // fillers, the separator and disabled buttons are passed over.
  for (int step = 0; step < grid_->rowCount() * 2; ++step) {
    if (dc != 0) {
      column += dc;
      if (column < 0 || column > 1) {
        row += dc;
        column = dc > 0 ? 0 : 1;
      }
    } else {
      row += dr;
    }
    if (row < 0 || row >= grid_->rowCount())
      return true;
    QLayoutItem *item = grid_->itemAtPosition(row, column);
    auto *next = item ? qobject_cast<QToolButton *>(item->widget()) : nullptr;
    if (next && next->focusPolicy() != Qt::NoFocus && next->isEnabled()) {
      next->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return true;
}

void frmToolBox::setButtonsEnabled(bool enabled) { tbrToolBox_->setEnabled(enabled); }

void frmToolBox::buttonClicked(const QString &key, const QString &toolTip) {
  IEditorWindow *editor = Parent();
  if (!editor)
    return;
  editor->Toolbox_ButtonClick(key, toolTip);
  // The new command's place in the tree has the focus, in the editor's window.
  editor->EditorWidget()->activateWindow();
  if (QWidget *tree = editor->CommandTree(); tree && tree->isEnabled())
    tree->setFocus();
  else
    editor->EditorWidget()->setFocus();
}

void frmToolBox::ApplyDocking() {
  placing_ = true;
  const Qt::DockWidgetArea area = AreaOf(Docked);
  if (area == Qt::NoDockWidgetArea) {
    Docked.clear();
    if (!isFloating()) {
      main_.addDockWidget(Qt::LeftDockWidgetArea, this);
      setFloating(true);
    }
    adjustSize();
    move(FloatPosition);
  } else {
    main_.addDockWidget(area, this);
    setFloating(false);
  }
  show();
  placing_ = false;
}

void frmToolBox::saveDocking() {
  if (placing_)
    return;
  Docked = isFloating() ? QString() : SideOf(main_.dockWidgetArea(this));
  IniHelper().WriteValue(QStringLiteral("General"), QStringLiteral("ToolboxDocking"),
                         AppDataFile(QStringLiteral("Orbelle.ini")), Docked);
  if (isFloating())
    moveTimer_->start();
}

void frmToolBox::saveFloatPosition() {
  if (!isFloating() || placing_)
    return;
  FloatPosition = pos();
  const QString file = AppDataFile(QStringLiteral("Orbelle.ini"));
  IniHelper ini;
  ini.WriteValue(QStringLiteral("General"), QStringLiteral("ToolboxLeft"), file,
                 QString::number(PixelsToTwips(FloatPosition.x())));
  ini.WriteValue(QStringLiteral("General"), QStringLiteral("ToolboxTop"), file,
                 QString::number(PixelsToTwips(FloatPosition.y())));
}

bool frmToolBox::event(QEvent *event) {
  if (event->type() == QEvent::Move && isFloating() && !placing_)
    moveTimer_->start();
  // F1 in the toolbox, docked or floating, shows its own topic (not the
  // main window's, which a docked toolbox would pass it on to).
  if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
      main_.ShowHelp(helpcontext::ToolBox);
      return true;
    }
  }
  return QDockWidget::event(event);
}
