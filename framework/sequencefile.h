#pragma once
// The sequence file format: what the writer and the two readers share.
//
// Sequence files are plain text in the Western single-byte code page
// (Windows-1252). Every text passes XmlEscape, so the file itself holds only
// characters 32 to 126 and line ends; everything else is a character
// reference.

#include "orbellecmds_export.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace sequencefile {

enum SequenceFileKind : qint16 { LegacySequenceFile = 0, XmlSequenceFile = 1, NotASequenceFile = 2 };

// Which format a file has: XML when its first line holds "<?xml", the older
// format when it starts with the length-prefixed mark "Orbelle", else (also
// when it cannot be read) not a sequence file.
ORBELLE_CMDS_EXPORT SequenceFileKind GetSequenceFileKind(const QString &path);

// The escape rule of element texts and attribute values, appended to `out`:
// & < > ' " become entities, a CR LF pair "&#x0D;", "%" "&#x25;", and every
// other character outside 32..126 a reference to its code-page byte as two
// upper-case hex digits ("&#xE9;"). A lone CR is written "&#13;" so that it
// is told apart from a line end. A character the code page lacks is written
// as its Unicode code point with at least four hex digits ("&#x20AC;" is
// never produced for the euro sign, which the code page has: "&#x80;").
ORBELLE_CMDS_EXPORT void AppendXmlEscaped(QByteArray &out, const QString &text);
ORBELLE_CMDS_EXPORT QByteArray XmlEscape(const QString &text);
// At most ten bytes are written for one UTF-16 unit ("&#x10FFFF;" for a pair).
constexpr qsizetype kMaxEscapedPerUnit = 10;
// The same escaping written at `out`, which has room for text.size() *
// kMaxEscapedPerUnit bytes; returns the end of what was written.
ORBELLE_CMDS_EXPORT char *WriteXmlEscaped(char *out, QStringView text);

// The same for the validation block, which the format has always carried
// with "%" and "'" as they are.
void AppendValidationEscaped(QByteArray &out, const QString &text);

// The code page: the byte of a character (nothing when it has none) and the
// character of a byte.
std::optional<uchar> CodePageByte(char16_t c);
QChar CodePageChar(uchar byte);
QString FromCodePage(const QByteArray &bytes);

// Whether a field is stored in the file: run state and the position of a
// grid never are.
ORBELLE_CMDS_EXPORT bool IsStoredField(QStringView key);

// Type name and text of a field value as the file stores them.
ORBELLE_CMDS_EXPORT QString TypeName(const QVariant &value);
ORBELLE_CMDS_EXPORT QString ValueText(const QVariant &value);
// A value of a stored type name from its text; nothing when the text does
// not convert or the type is not one the file restores.
ORBELLE_CMDS_EXPORT std::optional<QVariant> ParseValue(const QString &type, const QString &text);
// Whether the type name is one of the file's number types.
ORBELLE_CMDS_EXPORT bool IsNumberType(const QString &type);
// The same with the type name told once: a file names a handful of types
// hundreds of thousands of times.
enum class ValueType : quint8 { String, Empty, Integer, Long, Boolean, Double, Single, Date, Other };
ORBELLE_CMDS_EXPORT ValueType ValueTypeOf(QStringView type);
ORBELLE_CMDS_EXPORT std::optional<QVariant> ParseValue(ValueType type, const QString &text);
inline bool IsNumberType(ValueType type) {
  return type == ValueType::Integer || type == ValueType::Long || type == ValueType::Double ||
         type == ValueType::Single;
}

// The last-run date: read with the fixed forms a run or a file writes
// ("05-Mar-2004", "05-03-2004", "2004-03-05"); nothing when it is not a date.
ORBELLE_CMDS_EXPORT std::optional<QDate> ParseRunDate(const QString &text);
// "dd-mm-yyyy" as the XML header stores it; "dd-mmm-yyyy" as a run writes it.
ORBELLE_CMDS_EXPORT QString FileRunDate(const QDate &date);
ORBELLE_CMDS_EXPORT QString RunDateText(const QDate &date);

// Character references are resolved by this library rather than by the XML
// parser, which refuses references to control characters that the format
// has always written. Before parsing, every numeric reference of the file's
// text (UTF-8) is turned into a marker sequence; DecodeMarkers turns it into
// its characters in the texts taken from the parsed document. A marker
// character already in the text is marked too.
//
// Numeric references inside CDATA sections and comments are text and are
// left alone. Only the five entities of XML itself may be referred to; a
// file that refers to any other is refused, since its text could not be
// kept. A file is handed over in pieces: one marker is used for all pieces
// of one file, each piece ending outside a reference and outside the marks
// that open and close a CDATA section or a comment.
class ReferenceMarker final {
public:
  // The piece with its references marked in `out`; false with a reason when
  // it refers to an entity other than XML's own.
  bool Mark(const QByteArray &utf8, QByteArray &out, QString &error);

private:
  enum State { Content, Cdata, Comment } state_ = Content;
};
QByteArray MarkReferences(const QByteArray &utf8);
// The character that stands in front of a marked reference's body.
inline constexpr char16_t kReferenceMarker = 0xFDD0;
// Where the numeric reference whose body starts at data[from] (after "&#")
// ends: the index of its ";". Nothing for what the marker leaves alone.
std::optional<qsizetype> ReferenceEnd(const char *data, qsizetype size, qsizetype from);
QString DecodeMarkers(const QString &text);
// The characters a reference stands for, given the text after "&#" up to
// and with the ";" ("x0D;", "233;"): a CR LF pair for the writer's "x0D", a code-page byte for two hex
// digits from 80 to 9F, else the code point. Nothing when it is no reference.
std::optional<QString> ResolveReference(QStringView body);
// A fail text as the parse holds it (references marked), its references
// given their characters and each line break of it made one CR LF pair,
// however the file writes the pair: a line end of the file itself (the
// parse gives it as a line feed), two references ("&#x0D;&#x0A;",
// "&#13;&#10;"), or a reference to the carriage return and then a line feed
// of either kind. A single reference to a line feed stays a line feed, as
// the writer writes one, and a single reference to a carriage return (in
// any of its forms, "&#x0D;" too) stays one carriage return. "|" is not
// touched.
QString DecodeFailText(QStringView marked);

} // namespace sequencefile
