#pragma once
// A parsed XML sequence file, held compactly: the elements in file order
// (each element's descendants follow it), their attributes, and their
// character data. Internal to the library.
//
// Sequence files of ten thousand commands hold hundreds of thousands of
// elements, so nothing here is allocated per element: elements, attributes
// and texts live in a few flat arrays, element and attribute names are
// numbers, and equal short attribute values are held once.

#include "orbellecmds_export.h"

#include <QIODevice>
#include <QString>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace sequencefile {

// The names the reader looks for; others get numbers from kFirstOtherName.
enum XmlName : qint32 {
  kValue,
  kField,
  kName,
  kType,
  kCaption,
  kCommand,
  kFailtext,
  kTemplate,
  kIndex,
  kSelected,
  kValid,
  kModule,
  kProgid,
  kSequenceFile,
  kHeader,
  kModules,
  kSequence,
  kValidation,
  kInifile,
  kFilecaption,
  kLastrundate,
  kLastruntime,
  kPassword,
  kRunlock,
  kEditlock,
  kSequencevalid,
  kSection,
  kKey,
  kInifilename,
  kParamindex,
  kMessage,
  kFirstOtherName
};

class ORBELLE_CMDS_EXPORT ParsedXml final {
public:
  // Parses a file. Bytes that are not UTF-8 are read in the single-byte code
  // page. Nothing, with the parser's reason in `error`, when the file is not
  // well-formed XML or nests elements more deeply than `maxDepth`.
  //
  // The files the program writes (and anything as plain) are read by a
  // tokenizer of our own straight from the bytes; whatever it is not sure
  // of, errors included, is read again by Qt's stream reader, whose reasons
  // and rules stand.
  static std::optional<ParsedXml> Parse(QIODevice &file, int maxDepth, QString &error);
  // The two ways on their own, for tests: the own tokenizer gives nothing
  // where it leaves the file to Qt's reader.
  static std::optional<ParsedXml> ParseFast(QIODevice &file, int maxDepth);
  static std::optional<ParsedXml> ParseWithQt(QIODevice &file, int maxDepth, QString &error);

  // The same elements, names, attributes and texts, held alike.
  bool operator==(const ParsedXml &other) const;

  using Node = qint32;
  static constexpr Node kNone = -1;

  Node Root() const { return nodes_.empty() ? kNone : 0; }
  qint32 Name(Node n) const { return nodes_[n].name; }
  // The attribute's value, "" when the element has none of that name.
  QString Attribute(Node n, qint32 name) const;
  // All character data of the element and its descendants, in file order.
  QString Text(Node n) const;
  // The same as held, without a copy: numeric references are still marked
  // in them (DecodeMarkers gives the characters). Empty when there is none.
  QStringView AttributeView(Node n, qint32 name) const;
  QStringView TextView(Node n) const {
    const Element &e = nodes_[size_t(n)];
    return QStringView(text_.constData() + e.textBegin, e.textEnd - e.textBegin);
  }
  // The element's attributes as the parse holds them. Two elements hold the
  // same bytes here when their start tags name the same attributes in the
  // same order with the same short values (the parse holds equal short
  // values once); other elements can differ here and still be alike.
  std::span<const std::byte> AttributeBytes(Node n) const { return std::as_bytes(attributesOf(n)); }
  // False for an element that holds nothing but white space.
  bool HasChildNodes(Node n) const;
  Node FirstChild(Node n) const { return nodes_[n].subtreeEnd > n + 1 ? n + 1 : kNone; }
  Node NextSibling(Node n, Node parent) const {
    const Node next = nodes_[n].subtreeEnd;
    return next < nodes_[parent].subtreeEnd ? next : kNone;
  }
  // The first element of that name below n (n itself excluded), in file order.
  Node FirstDescendant(Node n, qint32 name) const;
  // How many elements of that name the file holds.
  qint64 Count(qint32 name) const;
  // How many elements of that name lie below n.
  qint64 Count(qint32 name, Node n) const;
  // The element after n's last descendant: n's descendants are the elements
  // from n + 1 up to it.
  Node SubtreeEnd(Node n) const { return nodes_[size_t(n)].subtreeEnd; }

  // Says that nothing of n and its descendants will be asked for again:
  // their memory is given back to the system as whole pages of it come free.
  // A file of 100,000 commands parses to well over 100 MB, which need not
  // stay while the records made from it grow. Ask for n's next sibling
  // before: afterwards n reads as if it held nothing.
  //
  // A parse holding less than kReleasingFrom bytes (or what
  // SetReleasingFrom sets) keeps its memory till it goes: the system calls,
  // and the faults when the memory is used again, would cost more than the
  // memory is worth for that time.
  void Release(Node n);
  static constexpr qint64 kReleasingFrom = 64 * 1024 * 1024;
  void SetReleasingFrom(qint64 bytes) { releasingFrom_ = bytes; }

private:
  friend class TreeBuilder;
  friend class XmlBuilder;
  friend class FastXmlBuilder;
  struct Element {
    qint32 name;
    qint32 attributeBegin; // attributes up to the next element's attributeBegin
    qint32 textBegin;
    qint32 textEnd;
    qint32 subtreeEnd; // index after the last descendant
    bool operator==(const Element &) const = default;
  };
  struct Attr {
    qint32 name;
    qint32 begin;
    qint32 length;
    bool operator==(const Attr &) const = default;
  };
  // An element's attributes: those from its attributeBegin up to the next
  // element's.
  std::span<const Attr> attributesOf(Node n) const {
    const size_t begin = size_t(nodes_[size_t(n)].attributeBegin);
    const size_t end =
        size_t(n) + 1 < nodes_.size() ? size_t(nodes_[size_t(n) + 1].attributeBegin) : attributes_.size();
    return {attributes_.data() + begin, end - begin};
  }

  std::vector<Element> nodes_;
  // Command elements, counted as they are made: a reader asks for their
  // number first, and a pass over every element costs a good part of a
  // large file's reading.
  qint64 commands_ = 0;
  std::vector<Attr> attributes_;
  QString attributeText_;
  QString text_;

  // The stretch of an array given up so far, grown while the parts given up
  // follow each other (as siblings read in turn do), and how much of it has
  // gone back to the system, in bytes from the array's start. The commands
  // inside a command are given up before the command's own start tag and
  // fields, which lie between them and the stretch: they wait as the next
  // stretch till the command itself joins the two.
  struct Released {
    qint64 begin = 0;
    qint64 end = 0;
    qint64 nextBegin = 0;
    qint64 nextEnd = 0;
    qint64 returnedBegin = 0;
    qint64 returnedEnd = 0;
    void Add(const void *array, qint64 from, qint64 to);
  };
  Released releasedNodes_;
  Released releasedAttributes_;
  Released releasedText_;
  qint64 releasingFrom_ = kReleasingFrom;
};

} // namespace sequencefile
