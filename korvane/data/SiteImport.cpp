/*
 * Turns the records of a delimited text into a plan of sites, then writes that plan into the vault
 * in one transaction. planText parses the text and feeds faults and records to Planner, which
 * decodes, names and measures the values, looks for duplicates, settles categories and collects
 * problems without writing anything. runImport later hands the plan to Writer, where the user's
 * choices decide what is skipped, cut, replaced or kept twice. A new category travels from one to
 * the other as a label, and its code is drawn when it is written.
 */
#include "korvane/data/SiteImport.h"

#include "korvane/data/CategoryCodes.h"
#include "korvane/data/DataModules.h"
#include "korvane/data/SecretField.h"
#include "platform/os/CodePage.h"
#include "platform/os/Collation.h"
#include "platform/os/ScopeGuard.h"

#include <algorithm>

namespace korvane {

namespace {

// These index the column map, a site's values and the widths alike, since all three follow the
// order of TSiteField.
constexpr size_t site = static_cast<size_t>(TSiteField::Site);
constexpr size_t url = static_cast<size_t>(TSiteField::URL);
constexpr size_t category = static_cast<size_t>(TSiteField::Category);
constexpr size_t password = static_cast<size_t>(TSiteField::Password);
// The code of the reserved category "None", which the schema set-up inserts with a new table.
constexpr const char* noCategory = "00";

std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    // Without this test a text of blanks alone would make substr start at npos and throw.
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Characters the value takes in the vault's code page (checked to hold it).
// The value may be a password: its conversions are SecretStrings.
size_t storedWidth(std::string_view value) {
    // ASCII takes one byte per character in both encodings, so it needs no conversion. "Café" is 5
    // bytes in UTF-8 but counts as 4 here.
    return isAsciiText(value) ? value.size() : SecretString(utf8ToAnsi(value)).size();
}

// Cuts in the code page rather than in UTF-8, where the cut could fall inside a character of
// several bytes. "Café" cut to 4 stays whole; cut to 3 it is "Caf".
std::string cutTo(std::string_view value, size_t width) {
    if (storedWidth(value) <= width)
        return std::string(value);
    const SecretString stored(utf8ToAnsi(value));
    return ansiToUtf8(stored.view().substr(0, width));
}

bool sameLabel(const std::string& a, const std::string& b) {
    return compareAnsiText(utf8ToAnsi(a), utf8ToAnsi(b), true) == 0;
}

std::string lineText(int line) {
    return "Line " + std::to_string(line) + ": ";
}

// A site's name as a message shows it: whole unless it is long.
std::string shown(const std::string& name) {
    // An ASCII name of 60 characters is shown whole; one of 61 becomes its first 57 and three
    // dots, 60 again.
    return "\"" + (name.size() > 60 ? cutTo(name, 57) + "..." : name) + "\"";
}

std::vector<std::string> codesOf(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> codes;
    codes.reserve(pairs.size());
    for (const auto& pair : pairs)
        codes.push_back(pair.first);
    return codes;
}

// Collects the plan for one file. Records must be added in file order, because the first of two
// equal names counts as the original and the later one as the duplicate. finish comes last and
// moves the plan out, so nothing can be added after it. The layout and the vault state are held by
// reference and must outlive the planner.
class Planner {
public:
    Planner(const TImportLayout& layout, TTextEncoding encoding, const TVaultState& vault)
        : layout_(layout), encoding_(encoding), vault_(vault), codes_(codesOf(vault.Categories)) {
        // The plan carries the widths along, so the writer cuts values to the same limits they
        // were checked against here.
        plan_.Widths = vault.Widths;
    }

    // A record of empty values leaves no trace, while a refused one stays in the plan, where the
    // writer counts it as skipped.
    void add(const TCsvRecord& record) {
        TImportSite planned;
        planned.Line = record.Line;
        if (!decode(record, planned))
            return;
        // The checks convert values to the code page, which a refused record's values may not fit.
        if (!planned.Refused)
            check(planned);
        plan_.Sites.push_back(std::move(planned));
    }
    // A fault yields a problem but no site; one that spans several lines is sorted by its first.
    void addFault(const TCsvFault& fault) {
        const std::string lines = fault.FirstLine == fault.LastLine
                                      ? lineText(fault.FirstLine)
                                      : "Lines " + std::to_string(fault.FirstLine) + " to " +
                                            std::to_string(fault.LastLine) + ": ";
        problem(TImportProblemKind::Malformed, fault.FirstLine,
                lines + "not well-formed (" + fault.Reason + "); left out.");
    }
    TImportPlan finish() {
        // Waits for the last record, because a free name must also avoid the names on later lines.
        nameSecondCopies();
        // Faults were added ahead of the records, so the problems are put back in file order here.
        // The stable sort keeps several problems of one line in the order they were found.
        std::stable_sort(plan_.Problems.begin(), plan_.Problems.end(),
                         [](const auto& a, const auto& b) { return a.Line < b.Line; });
        return std::move(plan_);
    }

private:
    void problem(TImportProblemKind kind, int line, std::string text) {
        plan_.Problems.push_back({kind, line, std::move(text)});
    }

    // False for a record of nothing but empty values.
    bool decode(const TCsvRecord& record, TImportSite& planned) {
        bool any = false;
        for (TSiteField field : allSiteFields) {
            const size_t f = static_cast<size_t>(field);
            const std::optional<size_t> column = layout_.Columns[f];
            // A field without a column, or one past the end of a short record, stays empty and is
            // not an error.
            if (!column || *column >= record.Fields.size())
                continue;
            std::optional<std::string> uncodable;
            planned.Values[f] =
                SecretString(decodeValue(record.Fields[*column].view(), encoding_, uncodable));
            any = any || !planned.Values[f].empty();
            // The first field at fault is the one reported; the loop still goes on to fill the
            // other values.
            if (uncodable && !planned.Refused) {
                planned.Refused = true;
                // A password's characters are not shown, not even one.
                // Bytes that are not UTF-8 mostly mean a file in the other encoding.
                const std::string what =
                    *uncodable == notUtf8 ? std::string(notUtf8) + " (is the file in Windows-1252?)"
                    : f == password       ? "a character that the vault cannot store"
                                          : *uncodable + " that the vault cannot store";
                problem(TImportProblemKind::Uncodable, record.Line,
                        lineText(record.Line) + "the " + siteFieldCaption(field) + " holds " +
                            what + "; left out.");
            }
        }
        return any;
    }

    void check(TImportSite& planned) {
        // A reference into the plan's values, so a host name filled in below is also what gets
        // measured, compared and written.
        SecretString& name = planned.Values[site];
        if (name.empty())
            name = SecretString(hostOf(planned.Values[url].view()));
        // Leaves before the name and the category are handled, so a nameless record neither counts
        // as a duplicate nor claims a category code.
        if (name.empty()) {
            planned.Refused = true;
            problem(TImportProblemKind::Unnamed, planned.Line,
                    lineText(planned.Line) + "neither a Site nor a URL; left out.");
            return;
        }
        for (TSiteField field : allSiteFields) {
            const size_t f = static_cast<size_t>(field);
            // Its limit is that of a label and matters just for a category still to be made, so
            // resolveCategory measures it.
            if (f == category)
                continue;
            const size_t width = storedWidth(planned.Values[f].view());
            if (width > plan_.Widths[f]) {
                planned.TooWide = true;
                problem(TImportProblemKind::TooWide, planned.Line,
                        lineText(planned.Line) + "the " + siteFieldCaption(field) + " is " +
                            std::to_string(width) + " characters long; the vault holds " +
                            std::to_string(plan_.Widths[f]) + ".");
            }
        }
        resolveCategory(planned);
        // Duplicates are judged by the name as it would be stored. With a Site width of 5,
        // "Mailbox" and "Mailbag" both become "Mailb", and the later one is marked as existing.
        const std::string stored = cutTo(name.view(), plan_.Widths[site]);
        const bool inVault = vault_.Sites.count(stored) > 0;
        if (inVault || inFile_.count(stored)) {
            planned.Exists = true;
            problem(TImportProblemKind::Existing, planned.Line,
                    lineText(planned.Line) + "the site " + shown(stored) +
                        (inVault ? " is in the vault already." : " is on an earlier line too."));
        }
        // Entered whatever the user may choose later, so a further line with this name is marked
        // too.
        inFile_.insert(stored);
    }

    // Ends in one of two states: the category value is a code and NewCategoryLabel is empty, or
    // the value is empty and NewCategoryLabel holds the label to create. The writer relies on this
    // to know when to ask for a new code.
    void resolveCategory(TImportSite& planned) {
        std::string value = trimmed(planned.Values[category].view());
        // What it becomes, a code or empty for a new category, goes back into the values.
        const auto keep = atScopeExit(
            [&planned, &value] { planned.Values[category] = SecretString(std::move(value)); });
        // Codes are matched exactly, and an unknown one costs the site its category but not its
        // place in the import.
        if (layout_.CategoryIsCode) {
            if (value.empty())
                value = noCategory;
            else if (std::find(codes_.begin(), codes_.end(), value) == codes_.end()) {
                problem(TImportProblemKind::UnknownCode, planned.Line,
                        lineText(planned.Line) + "no category has the code " + shown(value) +
                            "; the site goes in without a category.");
                value = noCategory;
            }
            return;
        }
        // Neither of these labels can become a new category; like an empty value, both give the
        // reserved code.
        if (value.empty() || sameLabel(value, "None") || sameLabel(value, "All Sites")) {
            value = noCategory;
            return;
        }
        // Known labels are looked up before the width is measured, as a site in an existing
        // category needs just its code.
        for (const auto& [code, label] : vault_.Categories)
            if (sameLabel(value, label)) {
                value = code;
                return;
            }
        const size_t width = storedWidth(value);
        if (width > plan_.Widths[category]) {
            planned.TooWide = true;
            problem(TImportProblemKind::TooWide, planned.Line,
                    lineText(planned.Line) + "the Category " + shown(value) + " is " +
                        std::to_string(width) + " characters long; a category label holds " +
                        std::to_string(plan_.Widths[category]) + ".");
        }
        // Cut before it is compared with the other new labels, so two long labels that agree
        // within the width share one category.
        const std::string label = cutTo(value, plan_.Widths[category]);
        // From here on an empty value means that the category is still to be made.
        value.clear();
        const bool known =
            std::any_of(newLabels_.begin(), newLabels_.end(),
                        [&](const std::string& other) { return sameLabel(label, other); });
        if (!known) {
            // codes_ includes the codes claimed for earlier new labels, so two of them cannot both
            // count on the last free one. The code is claimed here to learn whether codes run out;
            // the plan does not keep it.
            std::optional<std::string> code = NextCategoryCode(codes_);
            if (!code) {
                problem(TImportProblemKind::NoCodeLeft, planned.Line,
                        lineText(planned.Line) + "the category " + shown(label) +
                            " cannot be made; the site goes in without a category. " +
                            NoCategoryCodeLeft);
                value = noCategory;
                return;
            }
            codes_.push_back(*code);
            newLabels_.push_back(label);
        }
        planned.NewCategoryLabel = label;
    }

    // "Mail" kept beside an existing "Mail" becomes "Mail (2)", or the first "(n)" free.
    void nameSecondCopies() {
        // Starts from the names in the vault and in the file together. With "Mail" and "Mail (2)"
        // taken, n = 2 fails and the copy becomes "Mail (3)".
        std::set<std::string> taken = vault_.Sites;
        taken.insert(inFile_.begin(), inFile_.end());
        for (TImportSite& planned : plan_.Sites) {
            if (!planned.Exists)
                continue;
            const std::string base = cutTo(planned.Values[site].view(), plan_.Widths[site]);
            for (int n = 2;; ++n) {
                const std::string suffix = " (" + std::to_string(n) + ")";
                // Room for the suffix comes out of the width: at width 10, "Longmailbox" gives the
                // base "Longmailbo" and then "Longma (2)", 10 characters again. The min keeps the
                // unsigned subtraction from wrapping when the suffix is longer than the column.
                const std::string name =
                    cutTo(base, plan_.Widths[site] - std::min(plan_.Widths[site], suffix.size())) +
                    suffix;
                // The insert both tests the name and reserves it, so two copies of one site get
                // different numbers.
                if (taken.insert(name).second) {
                    planned.SecondName = name;
                    break;
                }
            }
        }
        // check wrote these texts before the free names were known, so the sentence is added now,
        // matched by line.
        for (TImportProblem& problem : plan_.Problems)
            if (problem.Kind == TImportProblemKind::Existing)
                for (const TImportSite& planned : plan_.Sites)
                    if (planned.Line == problem.Line && planned.Exists)
                        problem.Text +=
                            " If kept beside it, it is named " + shown(planned.SecondName) + ".";
    }

    const TImportLayout& layout_;
    TTextEncoding encoding_;
    const TVaultState& vault_;
    // The vault's codes and those claimed for new labels so far.
    std::vector<std::string> codes_;
    // New labels already cut to width, one for each category to make.
    std::vector<std::string> newLabels_;
    // Names of the checked records, cut to the width of the column.
    std::set<std::string> inFile_;
    TImportPlan plan_;
};

// The main window refreshes its lists after every post; an import refreshes them once, at
// the end.
class PostEventsHeld {
public:
    explicit PostEventsHeld(TPasswordMod& passwords)
        : passwords_(passwords), held_(std::move(passwords.PasswordTblAfterPost)) {
        // A moved-from handler need not be empty, so it is cleared explicitly.
        passwords_.PasswordTblAfterPost = nullptr;
    }
    // Puts the handler back however the import ends, by return or by exception.
    ~PostEventsHeld() { passwords_.PasswordTblAfterPost = std::move(held_); }
    PostEventsHeld(const PostEventsHeld&) = delete;
    PostEventsHeld& operator=(const PostEventsHeld&) = delete;

private:
    TPasswordMod& passwords_;
    db::TDataSet::DataSetEvent held_;
};

// The Passwords table's columns in the order of the site fields.
std::array<db::TStringField*, siteFieldCount> columnsOf(const TPasswordMod& passwords) {
    // TPasswordMod declares these pointers in a different order. A swap here would raise no error
    // but put values into the wrong columns.
    return {passwords.ABSPasswordTblSite,     passwords.ABSPasswordTblUserName,
            passwords.ABSPasswordTblPassword, passwords.ABSPasswordTblURL,
            passwords.ABSPasswordTblNote,     passwords.ABSPasswordTblCategory};
}

// Carries out a plan row by row. It undoes nothing itself, so it has to run inside the transaction
// that runImport opens, and it holds the modules, the plan and the choices by reference.
class Writer {
public:
    Writer(TDataModules& modules, const TImportPlan& plan, const TImportChoices& choices)
        : modules_(modules), plan_(plan), choices_(choices) {}

    TImportResult write(const std::function<void(int)>& progress) {
        TPasswordMod& passwords = modules_.PasswordMod;
        // Reads the codes in use from the vault, as the plan does not keep those the planner
        // claimed.
        codes_ = codesOf(readVaultState(modules_).Categories);
        // Reopened on the Site index, by which FindKey looks up a site to replace.
        passwords.Close();
        passwords.SetIndexFieldNames("Site");
        passwords.Open();
        const size_t count = std::max<size_t>(1, plan_.Sites.size());
        for (size_t i = 0; i < plan_.Sites.size(); ++i) {
            write(plan_.Sites[i]);
            // Multiplying before dividing keeps the whole-number steps useful: three sites report
            // 33, 66 and 100.
            if (progress)
                progress(static_cast<int>((i + 1) * 100 / count));
        }
        // codeFor leaves this table open between sites, so it is closed once here.
        modules_.CategoryTMod.Close();
        return result_;
    }

private:
    void write(const TImportSite& planned) {
        const TExistingChoice existing = choices_.existingFor(planned.Line);
        // A site that is too wide goes in just when the user agreed to cutting, and the choice for
        // existing sites counts only when the name is taken.
        const bool skip = planned.Refused || (planned.TooWide && !choices_.CutWide) ||
                          (planned.Exists && existing == TExistingChoice::Skip);
        if (skip) {
            ++result_.Skipped;
            return;
        }
        std::array<SecretString, siteFieldCount> values;
        // The category is a code or empty by now, while its width is that of a label, so it is
        // copied without a cut.
        for (size_t f = 0; f < siteFieldCount; ++f)
            values[f] = f == category
                            ? planned.Values[f].clone()
                            : SecretString(cutTo(planned.Values[f].view(), plan_.Widths[f]));
        // SecondName was already fitted to the width, suffix included, so it replaces the cut name
        // as it is.
        if (planned.Exists && existing == TExistingChoice::KeepBoth)
            values[site] = SecretString(planned.SecondName);
        // Comes after the skip test, so a site left out creates no category.
        if (!planned.NewCategoryLabel.empty())
            values[category] = SecretString(codeFor(planned.NewCategoryLabel));
        TPasswordMod& passwords = modules_.PasswordMod;
        // FindKey also moves to the row that Edit then changes. For a name repeated within the
        // file this is the row an earlier line wrote; if that line was skipped and no such row
        // exists, the site is inserted and counted as added.
        const bool replace = planned.Exists && existing == TExistingChoice::Replace &&
                             passwords.FindKey(std::string(values[site].view()));
        if (replace)
            passwords.Edit();
        else
            passwords.Insert();
        const std::array<db::TStringField*, siteFieldCount> columns = columnsOf(passwords);
        // Empty values are written as well, so a replaced site does not keep old values in columns
        // the file lacks.
        for (size_t f = 0; f < siteFieldCount; ++f)
            setSecretValue(*columns[f], values[f]);
        passwords.Post();
        ++(replace ? result_.Replaced : result_.Added);
    }

    // The code of a category the import makes, made when the first site needs it.
    std::string codeFor(const std::string& label) {
        // Compared as the planner compared them, so labels it treated as one category get one
        // code.
        for (const auto& [madeLabel, code] : made_)
            if (sameLabel(label, madeLabel))
                return code;
        const std::optional<std::string> code = NextCategoryCode(codes_);
        // With no code left the site still goes in, under the reserved category.
        if (!code)
            return noCategory;
        TCategoryTMod& categories = modules_.CategoryTMod;
        if (!categories.Active())
            categories.Open();
        categories.Insert();
        categories.SetCode(*code);
        categories.SetLabelTxt(label);
        categories.Post();
        // Without this the next new label would be given the same code again.
        codes_.push_back(*code);
        made_.emplace_back(label, *code);
        return *code;
    }

    TDataModules& modules_;
    const TImportPlan& plan_;
    const TImportChoices& choices_;
    std::vector<std::string> codes_;
    std::vector<std::pair<std::string, std::string>> made_; // label, code
    TImportResult result_;
};

std::vector<std::pair<std::string, std::string>> readCategories(TRunTimeMod& runTime) {
    runTime.SetSQLText("Select Code, Label from Categories");
    std::vector<std::pair<std::string, std::string>> categories;
    runTime.Open();
    // Set right after Open, so the query is closed even if reading a row throws. readSites uses
    // the same query object and needs it free for its own statement.
    const auto close = atScopeExit([&runTime] { runTime.Close(); });
    for (; !runTime.Eof(); runTime.Next())
        categories.emplace_back(runTime.Fields(0).AsString(), runTime.Fields(1).AsString());
    return categories;
}

std::set<std::string> readSites(TRunTimeMod& runTime) {
    runTime.SetSQLText("Select Site from Passwords");
    std::set<std::string> sites;
    runTime.Open();
    const auto close = atScopeExit([&runTime] { runTime.Close(); });
    for (; !runTime.Eof(); runTime.Next())
        sites.insert(runTime.Fields(0).AsString());
    return sites;
}

} // namespace

// A choice made for one line wins over the general one, which covers the lines without an entry.
TExistingChoice TImportChoices::existingFor(int line) const {
    const auto own = ExistingOnLine.find(line);
    return own == ExistingOnLine.end() ? Existing : own->second;
}

bool TImportPlan::has(TImportProblemKind kind) const {
    return std::any_of(Problems.begin(), Problems.end(),
                       [kind](const TImportProblem& problem) { return problem.Kind == kind; });
}

TVaultState readVaultState(TDataModules& modules) {
    TVaultState vault;
    // Both reads share one query object, so they run one after the other, each closing it before
    // it returns.
    vault.Sites = readSites(modules.RunTimeMod);
    vault.Categories = readCategories(modules.RunTimeMod);
    const std::array<db::TStringField*, siteFieldCount> columns = columnsOf(modules.PasswordMod);
    for (size_t f = 0; f < siteFieldCount; ++f)
        vault.Widths[f] = static_cast<size_t>(columns[f]->Size());
    // The Category as its label.
    vault.Widths[category] = static_cast<size_t>(modules.CategoryTMod.ABSCategoryTblLabel->Size());
    return vault;
}

TImportPlan planImport(const TCsvTable& table, const TImportLayout& layout, TTextEncoding encoding,
                       const TVaultState& vault) {
    Planner planner(layout, encoding, vault);
    for (const TCsvFault& fault : table.Faults)
        planner.addFault(fault);
    for (const TCsvRecord& record : table.Records)
        if (!(layout.FirstLineNames && record.Line == 1))
            planner.add(record);
    return planner.finish();
}

TImportPlan planText(std::string_view bytes, const TImportLayout& layout, TTextEncoding encoding,
                     const TVaultState& vault) {
    // Left in place, the mark would become part of the first name or value.
    const std::string_view text = withoutByteOrderMark(bytes);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw ECsvError("The file is empty.");
    const TCsvTable table = readCsv(text, layout.Format);
    TImportPlan plan = planImport(table, layout, encoding, vault);
    // Problems alone are enough for a plan, so that the user sees why no site was found. Records
    // of empty values count as neither.
    if (plan.Sites.empty() && plan.Problems.empty())
        throw ECsvError("The file holds no sites: it has only a line of field names.");
    return plan;
}

std::optional<TImportResult> runImport(TDataModules& modules, const TImportPlan& plan,
                                       const TImportChoices& choices,
                                       const std::function<bool()>& beforeWriting,
                                       const std::function<void(int percent)>& progress) {
    // Asked before anything is held or opened, so a refusal leaves nothing to undo.
    if (!beforeWriting())
        return std::nullopt;
    // Declared first and so destroyed last: the refresh stays held while a failed import closes
    // its tables and rolls back.
    PostEventsHeld quiet(modules.PasswordMod);
    Writer writer(modules, plan, choices);
    modules.DataMod.StartTransaction();
    // Set after StartTransaction, so a transaction that did not start is not rolled back, and
    // still in force during Commit.
    const auto rollBack = onFailure([&modules] {
        modules.PasswordMod.Close();
        modules.CategoryTMod.Close();
        modules.DataMod.Rollback();
    });
    TImportResult result = writer.write(progress);
    modules.DataMod.Commit();
    return result;
}

std::string hostOf(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    // Has to come before the search for '@', since a path or query may hold one too.
    address = address.substr(0, address.find_first_of("/?#"));
    if (const size_t at = address.rfind('@'); at != std::string_view::npos)
        address.remove_prefix(at + 1);
    // An IPv6 host in brackets contains colons, so it ends at the bracket and not at the first
    // colon. Without a closing bracket, npos + 1 wraps to 0 and the host is empty.
    if (address.starts_with('['))
        return std::string(address.substr(0, address.find(']') + 1));
    return trimmed(address.substr(0, address.find(':')));
}

} // namespace korvane
