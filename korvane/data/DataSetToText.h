#pragma once

#include "platform/db/DataSet.h"
#include "platform/os/Secret.h"

#include <functional>
#include <string>

namespace korvane {

// The layout of a delimited text file.
struct TTextType {
    std::string Separator;  // between two fields of a line; may be empty
    std::string Delimiter;  // before and after every value; may be empty
    std::string Substitute; // replaces Delimiter inside a value; empty: no replacement
    bool FieldNames = true; // a first line of field names
};

// Writes every record of a data set to a delimited text file in the code page, each line
// ending in CR LF. The file holds whatever the data set holds, passwords in clear
// included, so it is owner-only and replaces an existing file whole (temporary file,
// sync, rename): a failed export leaves the file that was there.
class TDataSetToText {
public:
    TDataSetToText(db::TDataSet& Source, std::string DestFile, TTextType TextType);

    db::TDataSet& DataSet;
    std::string DestFileName;
    TTextType DestTextType;
    // Records written so far, in percent of the data set's records.
    std::function<void(int percent)> OnProgress;

    // A file that cannot be written raises EOSError.
    void Execute();

private:
    void appendQuoted(SecretString& text, const db::TField& field) const;
};

} // namespace korvane
