#pragma once
// The printed listing of a sequence document: a header with the file's name
// and folder, a file block (title, last run, locks) and every command in
// tree order with its selection state and the captions and values of its
// visible fields. The texts are built here without any widget; the print
// engine lays them out on pages.

#include <QString>
#include <QVariant>

class CmdFields;
class CmdTemplates;
class FileInfo;

namespace zkprint {
class ZKPrint;
}

namespace printout {

// "Sequence File Contents", the file name and the folder, one line each.
QString HeaderText(const FileInfo &info);
// The file block at the start of the body; it ends with an empty line.
QString FileBlockText(const FileInfo &info);
// Every command depth-first in document order: a heading, a dash line, the
// selection line and one line per field whose key does not hold "HIDDEN".
QString CommandListing(const CmdFields &document, const CmdTemplates *templates);
// A field value as printed: "Yes"/"No" for a Boolean, numbers and dates in
// the user's regional format, text as stored; a value that has no text form
// prints as nothing.
QString FieldValueText(const QVariant &value);

// Fills the engine's sections and settings for a print of the document.
// autoNewPage is true for the printer, false for a page-by-page preview.
void PrepareEngine(zkprint::ZKPrint &engine, const CmdFields &document, const CmdTemplates *templates,
                   bool autoNewPage);

} // namespace printout
