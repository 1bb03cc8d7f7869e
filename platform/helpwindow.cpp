#include "helpwindow.h"

#include "accessibledocument.h"
#include "appdata.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QPointer<HelpWindow> &currentWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

// The collection lives in the data folder; without one (no home), in the
// cache folder.
QString collectionFile() {
  QString folder = GetAppDataFolder();
  if (folder.isEmpty())
    folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/help/orbelle.qhc");
}

// Pages of the help file are read from it; other links go to the desktop.
class HelpBrowser : public QTextBrowser {
public:
  HelpBrowser(QHelpEngine *engine, QWidget *parent) : QTextBrowser(parent), engine_(engine) {
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
      const QUrl url = source().resolved(link);
      if (url.scheme() == QLatin1String("qthelp"))
        setSource(url);
      else
        QDesktopServices::openUrl(url);
    });
  }

  QVariant loadResource(int type, const QUrl &name) override {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() == QLatin1String("qthelp")) {
      const QByteArray data = engine_->fileData(url);
      if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(data);
      return data;
    }
    return QTextBrowser::loadResource(type, name);
  }

private:
  QHelpEngine *engine_;
};

} // namespace

HelpWindow *HelpWindow::ForFile(const QString &helpFile, QString *error) {
  const QFileInfo file(helpFile);
  if (helpFile.isEmpty() || !file.isFile()) {
    if (error)
      *error = QStringLiteral("Help file %1 not found").arg(file.fileName().isEmpty() ? helpFile : file.fileName());
    return nullptr;
  }
  const QString path = file.absoluteFilePath();
  const QString collection = collectionFile();
  HelpWindow *window = currentWindow();
  if (window && (window->helpFile_ != path || window->collectionFile_ != collection)) {
    delete window;
    window = nullptr;
  }
  if (!window) {
    window = new HelpWindow(path, collection);
    if (!window->setUp(error)) {
      delete window;
      return nullptr;
    }
    window->buildWindow();
    currentWindow() = window;
    // Closed with the program, before the application goes away.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [] { CloseCurrent(); });
  }
  return window;
}

HelpWindow *HelpWindow::Current() { return currentWindow(); }

void HelpWindow::CloseCurrent() { delete currentWindow().data(); }

HelpWindow::HelpWindow(const QString &helpFile, const QString &collectionFile)
    : QMainWindow(nullptr), helpFile_(helpFile), collectionFile_(collectionFile) {
  setObjectName(QStringLiteral("frmHelp"));
  setWindowTitle(QStringLiteral("Orbelle Help"));
  setAttribute(Qt::WA_QuitOnClose, false);
}

HelpWindow::~HelpWindow() {
  // The search index is written in a thread of its own: it ends first.
  if (engine_ && engine_->searchEngine())
    engine_->searchEngine()->cancelIndexing();
}

bool HelpWindow::setUp(QString *error) {
  const auto fail = [&](const QString &text) {
    if (error)
      *error = text;
    return false;
  };
  const QString name = QFileInfo(helpFile_).fileName();
  namespace_ = QHelpEngineCore::namespaceName(helpFile_);
  if (namespace_.isEmpty())
    return fail(QStringLiteral("Help file %1 cannot be read").arg(name));
  if (collectionFile_.isEmpty() || !QDir().mkpath(QFileInfo(collectionFile_).absolutePath()))
    return fail(QStringLiteral("Help file %1 cannot be shown: no folder for its index").arg(name));

  engine_ = new QHelpEngine(collectionFile_, this);
  engine_->setReadOnly(false);
  if (!engine_->setupData())
    return fail(QStringLiteral("Help file %1 cannot be shown: %2").arg(name, engine_->error()));
  // Registered again when the collection names another file, or when the
  // help file is newer than what the collection learnt of it.
  const QString known = engine_->documentationFileName(namespace_);
  const bool stale = known.isEmpty() || QFileInfo(known).absoluteFilePath() != helpFile_ ||
                     QFileInfo(helpFile_).lastModified() > QFileInfo(collectionFile_).lastModified();
  if (stale) {
    if (!known.isEmpty())
      engine_->unregisterDocumentation(namespace_);
    if (!engine_->registerDocumentation(helpFile_))
      return fail(QStringLiteral("Help file %1 cannot be shown: %2").arg(name, engine_->error()));
    // The collection's time is when it learnt of the file.
    QFile touch(collectionFile_);
    if (touch.open(QIODevice::ReadWrite))
      touch.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    engine_->setupData();
  }
  return true;
}

void HelpWindow::buildWindow() {
  auto *splitter = new QSplitter(Qt::Horizontal, this);
  tabs_ = new QTabWidget(splitter);
  tabs_->setObjectName(QStringLiteral("tabHelp"));

  QHelpContentWidget *contents = engine_->contentWidget();
  contents->setObjectName(QStringLiteral("tvwContents"));
  // Named for a screen reader as its tab is: the tree has no label of its own.
  contents->setAccessibleName(QStringLiteral("Contents"));
  tabs_->addTab(contents, QStringLiteral("Contents"));

  auto *indexPage = new QWidget(tabs_);
  auto *indexLayout = new QVBoxLayout(indexPage);
  indexLayout->setContentsMargins(4, 4, 4, 4);
  indexFilter_ = new QLineEdit(indexPage);
  indexFilter_->setObjectName(QStringLiteral("txtIndex"));
  indexFilter_->setPlaceholderText(QStringLiteral("Type a keyword"));
  QHelpIndexWidget *index = engine_->indexWidget();
  index->setObjectName(QStringLiteral("lstIndex"));
  indexLayout->addWidget(indexFilter_);
  indexLayout->addWidget(index);
  tabs_->addTab(indexPage, QStringLiteral("Index"));

  QHelpSearchEngine *search = engine_->searchEngine();
  auto *searchPage = new QWidget(tabs_);
  auto *searchLayout = new QVBoxLayout(searchPage);
  searchLayout->setContentsMargins(4, 4, 4, 4);
  search->queryWidget()->setObjectName(QStringLiteral("txtSearch"));
  search->resultWidget()->setObjectName(QStringLiteral("lstResults"));
  searchLayout->addWidget(search->queryWidget());
  searchLayout->addWidget(search->resultWidget(), 1);
  tabs_->addTab(searchPage, QStringLiteral("Search"));

  browser_ = new HelpBrowser(engine_, splitter);
  browser_->setObjectName(QStringLiteral("txtTopic"));
  // The topic is a document to be read, by line or word, and is named by
  // the topic it shows (see syncContents).
  accessibledocument::MarkAsDocument(browser_);
  browser_->setAccessibleName(QStringLiteral("Help topic"));
  splitter->addWidget(tabs_);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 640});
  setCentralWidget(splitter);

  QToolBar *bar = addToolBar(QStringLiteral("Navigation"));
  bar->setObjectName(QStringLiteral("tbrHelp"));
  bar->setMovable(false);
  QAction *back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
  back->setObjectName(QStringLiteral("actBack"));
  back->setShortcut(QKeySequence::Back);
  back->setEnabled(false);
  QAction *forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
  forward->setObjectName(QStringLiteral("actForward"));
  forward->setShortcut(QKeySequence::Forward);
  forward->setEnabled(false);
  QAction *home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Contents"));
  home->setObjectName(QStringLiteral("actContents"));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Closed from the keyboard as a document window is: Ctrl+W or Escape,
  // wherever the focus is in it.
  auto *closeWindow = new QAction(QStringLiteral("Close"), this);
  closeWindow->setObjectName(QStringLiteral("actClose"));
  closeWindow->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
  closeWindow->setShortcutContext(Qt::WindowShortcut);
  addAction(closeWindow);
  connect(closeWindow, &QAction::triggered, this, &QWidget::close);
  connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
  connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
  connect(home, &QAction::triggered, this, [this] { ShowUrl(ContentsUrl()); });
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) { syncContents(url); });

  connect(contents, &QHelpContentWidget::linkActivated, this, &HelpWindow::ShowUrl);
  // One click on a topic shows it, as a link does; activating it (Enter, a
  // double click) does so too.
  connect(contents, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
    if (QHelpContentItem *item = engine_->contentModel()->contentItemAt(index); item && !item->url().isEmpty())
      ShowUrl(item->url());
  });
  connect(index, &QHelpIndexWidget::documentActivated, this,
          [this](const QHelpLink &link, const QString &) { ShowUrl(link.url); });
  connect(index, &QHelpIndexWidget::documentsActivated, this, [this](const QList<QHelpLink> &links, const QString &) {
    if (!links.isEmpty())
      ShowUrl(links.first().url);
  });
  connect(indexFilter_, &QLineEdit::textChanged, index, [index](const QString &text) { index->filterIndices(text); });
  connect(indexFilter_, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
  connect(search->queryWidget(), &QHelpSearchQueryWidget::search, this,
          [search] { search->search(search->queryWidget()->searchInput()); });
  connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this, &HelpWindow::ShowUrl);
  connect(tabs_, &QTabWidget::currentChanged, this, [this, searchPage](int tab) {
    // The search index is built the first time the search is wanted.
    if (tabs_->widget(tab) == searchPage && !indexed_) {
      indexed_ = true;
      engine_->searchEngine()->reindexDocumentation();
    }
  });
  // The contents and the index fill in as the engine reads the collection;
  // the contents open at their first level, on the page shown.
  connect(engine_->contentModel(), &QHelpContentModel::contentsCreated, this, [this, contents] {
    contents->expandToDepth(0);
    syncContents(browser_->source());
  });
  resize(960, 680);
}

QUrl HelpWindow::ContentsUrl() const {
  const QUrl index(QStringLiteral("qthelp://%1/doc/index.html").arg(namespace_));
  if (!engine_->findFile(index).isEmpty())
    return index;
  const QList<QUrl> files = engine_->files(namespace_, QString(), QStringLiteral("html"));
  return files.isEmpty() ? QUrl() : files.first();
}

QUrl HelpWindow::TopicUrl(int contextId, const QString &module) const {
  if (!module.isEmpty()) {
    const QList<QHelpLink> own = engine_->documentsForIdentifier(QStringLiteral("module:") + module.toLower());
    if (!own.isEmpty())
      return own.first().url;
  }
  if (contextId == 0)
    return ContentsUrl();
  const QList<QHelpLink> links = engine_->documentsForIdentifier(QString::number(contextId));
  return links.isEmpty() ? QUrl() : links.first().url;
}

void HelpWindow::ShowUrl(const QUrl &url) {
  // The window opens on its contents, where a user starts: the tree of
  // topics (the page tabs above it would take the keyboard first).
  if (!isVisible()) {
    tabs_->setCurrentIndex(0);
    engine_->contentWidget()->setFocus(Qt::OtherFocusReason);
  }
  if (!url.isEmpty() && url != browser_->source())
    browser_->setSource(url);
  else if (url.hasFragment())
    browser_->scrollToAnchor(url.fragment()); // back to the part asked for, wherever it was scrolled
  show();
  if (isMinimized())
    showNormal();
  raise();
  activateWindow();
}

void HelpWindow::ShowSearch() {
  if (browser_->source().isEmpty())
    browser_->setSource(ContentsUrl());
  tabs_->setCurrentIndex(2);
  show();
  raise();
  activateWindow();
  engine_->searchEngine()->queryWidget()->setFocus();
}

QUrl HelpWindow::CurrentUrl() const { return browser_->source(); }

void HelpWindow::syncContents(const QUrl &url) {
  const QString title = browser_->documentTitle().trimmed();
  browser_->setAccessibleName(title.isEmpty() ? QStringLiteral("Help topic") : title);
  QHelpContentWidget *contents = engine_->contentWidget();
  QHelpContentModel *model = engine_->contentModel();
  // A section and the contents page share a page: the entry that names the
  // very part shown (its anchor too) is the one marked, and the entry
  // clicked stays marked while it is what is shown.
  if (const QHelpContentItem *current = model->contentItemAt(contents->currentIndex());
      current && current->url() == url)
    return;
  QModelIndexList open{QModelIndex()};
  while (!open.isEmpty()) {
    const QModelIndex parent = open.takeFirst();
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex index = model->index(row, 0, parent);
      if (const QHelpContentItem *item = model->contentItemAt(index); item && item->url() == url) {
        contents->setCurrentIndex(index);
        return;
      }
      open << index;
    }
  }
  const QModelIndex found = contents->indexOf(url);
  if (found.isValid())
    contents->setCurrentIndex(found);
}
