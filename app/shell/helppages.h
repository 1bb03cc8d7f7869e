#pragma once
// Where the program's HTML help pages are: beside the help file that the
// driver names (<program folder>/<ID>.chm), in the folder of the same name
// without the extension (<program folder>/<ID>/): one page per context
// number ("<n>.html"), the contents as "index.html" and the search page as
// "search.html".

#include <QString>

class HelpViewer;

namespace helppages {

// The page for a context number; page 0 is the contents, -2 the search page.
QString PagePath(const QString &helpFile, int context);

// Shows the page through the viewer. Returns "" when it was shown, else the
// text for the status bar.
QString Show(HelpViewer &viewer, int context);

} // namespace helppages
