#pragma once
// The rows of the web application's texts. A translated row carries the message that the
// catalogues translate: its text id and its English text, which is the disambiguation and
// the built-in text. Copies take the text of another entry in the current language.
#include <cstddef>

namespace WebTextTable {

struct Message
{
    const char *id;
    const char *english;
};

template <typename Row>
struct Rows
{
    const Row *first;
    std::size_t count;
    const Row *begin() const { return first; }
    const Row *end() const { return first + count; }
    std::size_t size() const { return count; }
};

// A row of an integer-keyed choice list.
struct ListRow
{
    int key;
    Message message;
};

// A translated entry of the text table; a null key is the text id itself.
struct TableEntry
{
    const char *key;
    Message message;
};

// An entry of the text table that carries the text of another entry.
struct CopiedEntry
{
    const char *key;
    const char *source;
};

// An entry of the text table that carries the help text of a system input.
struct HelpCopy
{
    const char *key;
    int systemInput;
};

extern const Rows<ListRow> ioTypes;
extern const Rows<ListRow> contactTypes;
extern const Rows<ListRow> systemInputs;
extern const Rows<ListRow> systemInputsHelp;
extern const Rows<ListRow> baudrates;
extern const Rows<ListRow> parameters;
extern const Rows<ListRow> connectionTypes;
extern const Rows<ListRow> pulseModes;
// Written in this order: every source before its copies.
extern const Rows<TableEntry> translated;
extern const Rows<CopiedEntry> copied;
extern const Rows<HelpCopy> helpCopies;

} // namespace WebTextTable
