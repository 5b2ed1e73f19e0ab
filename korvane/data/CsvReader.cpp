#include "korvane/data/CsvReader.h"

#include "platform/os/Secret.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <csv.h>
#include <memory>

namespace korvane {

namespace {

// libcsv's own state names; only "between records" is looked at.
constexpr int rowNotBegun = 0;
// The parser grows its value buffer by this much at a time: a value of megabytes must not
// take thousands of steps.
constexpr size_t bufferStep = 1 << 20;

int noSpaces(unsigned char) {
    return 0;
}

// The parser's value buffer holds a value being read, often a password. It is grown only
// through wipingRealloc and let go through wipingFree, which keep its size in front of it,
// so that every buffer given up is overwritten first.
struct BufferHead {
    alignas(std::max_align_t) size_t size;
};

void wipingFree(void* buffer) {
    if (!buffer)
        return;
    BufferHead* head = static_cast<BufferHead*>(buffer) - 1;
    wipeBytes(buffer, head->size);
    std::free(head);
}

void* wipingRealloc(void* buffer, size_t size) {
    auto* grown = static_cast<BufferHead*>(std::malloc(sizeof(BufferHead) + size));
    if (!grown)
        return nullptr;
    grown->size = size;
    if (buffer) {
        std::memcpy(grown + 1, buffer,
                    std::min(size, (static_cast<BufferHead*>(buffer) - 1)->size));
        wipingFree(buffer);
    }
    return grown + 1;
}

class Parser {
public:
    explicit Parser(const TCsvFormat& format) : format_(format) { start(); }
    ~Parser() { stop(); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Starts afresh after a fault: what was read of the broken record is dropped.
    void restart() {
        stop();
        start();
    }
    bool betweenRecords() const { return parser_.pstate == rowNotBegun; }
    // False when the text breaks the quoting rules.
    bool feed(std::string_view text, void* sink, void (*onField)(void*, size_t, void*),
              void (*onRecord)(int, void*)) {
        return csv_parse(&parser_, text.data(), text.size(), onField, onRecord, sink) ==
               text.size();
    }
    bool finish(void* sink, void (*onField)(void*, size_t, void*), void (*onRecord)(int, void*)) {
        return csv_fini(&parser_, onField, onRecord, sink) == 0;
    }

private:
    void start() {
        if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0)
            throw ECsvError("There is not enough memory to read the file.");
        csv_set_delim(&parser_, static_cast<unsigned char>(format_.Separator));
        // Without quoting, NUL stands in for the quote: the text never holds one.
        csv_set_quote(&parser_, static_cast<unsigned char>(format_.Quote.value_or('\0')));
        csv_set_space_func(&parser_, noSpaces);
        csv_set_blk_size(&parser_, bufferStep);
        csv_set_realloc_func(&parser_, wipingRealloc);
        csv_set_free_func(&parser_, wipingFree);
    }
    void stop() { csv_free(&parser_); }

    TCsvFormat format_;
    csv_parser parser_{};
};

struct Sink {
    TCsvTable table;
    TCsvRecord pending;
    int line = 1;
};

void onField(void* value, size_t length, void* data) {
    static_cast<Sink*>(data)->pending.Fields.emplace_back(
        std::string_view(static_cast<const char*>(value), length));
}

void onRecord(int, void* data) {
    Sink& sink = *static_cast<Sink*>(data);
    sink.table.Records.push_back(std::move(sink.pending));
    // A record may begin after a lone CR, in the middle of a line.
    sink.pending = {{}, sink.line};
}

} // namespace

TCsvTable readCsv(std::string_view text, const TCsvFormat& format) {
    if (text.find('\0') != std::string_view::npos)
        throw ECsvError("The file is not a text file: it holds NUL bytes.");
    Sink sink;
    Parser parser(format);
    // Fed a line at a time, so that every record knows the line it starts on and a fault
    // costs no more than the rest of its line.
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (parser.betweenRecords())
            sink.pending.Line = sink.line;
        if (!parser.feed(text.substr(at, next - at), &sink, onField, onRecord)) {
            sink.table.Faults.push_back(
                {sink.pending.Line, sink.line, "a quote stands where no quote may be"});
            sink.pending = {};
            parser.restart();
        }
        at = next;
        ++sink.line;
    }
    if (!parser.finish(&sink, onField, onRecord)) {
        sink.table.Faults.push_back(
            {sink.pending.Line, sink.line - 1, "a quoted value is never closed"});
        sink.pending = {};
    }
    return std::move(sink.table);
}

} // namespace korvane
