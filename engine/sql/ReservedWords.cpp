/*
 * Decides whether a bare word is a keyword, and gives it a number, by binary search in a sorted
 * table. The table is built from the two word lists on the first lookup and kept for the rest of
 * the program; its entries are views into the literals, not copies. Sorting and searching share
 * one comparison that ignores case, and the search would miss words if the two ever differed. The
 * lexer takes a result of 0 or more as a reserved word and -1 as a name.
 */
#include "engine/sql/Token.h"
#include "platform/os/Collation.h"

#include <algorithm>
#include <string_view>

namespace korvane::engine::sql {

namespace {

// The reserved words of SQL-92 followed by the engine's own. A bare word in this list is a
// keyword, never a name; a column or table of such a name is written in brackets.
constexpr std::string_view kSql92Words =
    "ABSOLUTE ACTION ADD ALL ALLOCATE ALTER AND ANY ARE AS ASC ASSERTION AT AUTHORIZATION "
    "AVG BEGIN BETWEEN BIT BIT_LENGTH BOTH BY CASCADE CASCADED CASE CAST CATALOG CHAR "
    "CHARACTER CHAR_LENGTH CHARACTER_LENGTH CHECK CLOSE COALESCE COLLATE COLLATION COLUMN "
    "COMMIT CONNECT CONNECTION CONSTRAINT CONSTRAINTS CONTINUE CONVERT CORRESPONDING COUNT "
    "CREATE CROSS CURRENT CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR "
    "DATE DAY DEALLOCATE DEC DECIMAL DECLARE DEFAULT DEFERRABLE DEFERRED DELETE DESC "
    "DESCRIBE DESCRIPTOR DIAGNOSTICS DISCONNECT DISTINCT DOMAIN DOUBLE DROP ELSE END ESCAPE "
    "EXCEPT EXCEPTION EXEC EXECUTE EXISTS EXTERNAL EXTRACT FALSE FETCH FIRST FLOAT FOR "
    "FOREIGN FOUND FROM FULL GET GLOBAL GO GOTO GRANT GROUP HAVING HOUR IDENTITY IMMEDIATE "
    "IN INDICATOR INITIALLY INNER INPUT INSENSITIVE INSERT INT INTEGER INTERSECT INTERVAL "
    "INTO IS ISOLATION JOIN KEY LANGUAGE LAST LEADING LEFT LEVEL LIKE LOCAL LOWER MATCH MAX "
    "MIN MINUTE MODULE MONTH NAMES NATIONAL NATURAL NCHAR NEXT NO NOT NULL NULLIF NUMERIC "
    "OCTET_LENGTH OF ON ONLY OPEN OPTION OR ORDER OUTER OUTPUT OVERLAPS PAD PARTIAL POSITION "
    "PRECISION PREPARE PRESERVE PRIMARY PRIOR PRIVILEGES PROCEDURE PUBLIC READ REAL "
    "REFERENCES RELATIVE RESTRICT REVOKE RIGHT ROLLBACK ROWS SCHEMA SCROLL SECOND SECTION "
    "SELECT SESSION SESSION_USER SET SIZE SMALLINT SOME SPACE SQL SQLCODE SQLERROR SQLSTATE "
    "SUBSTRING SUM SYSTEM_USER TABLE TEMPORARY THEN TIME TIMESTAMP TIMEZONE_HOUR "
    "TIMEZONE_MINUTE TO TRAILING TRANSACTION TRANSLATE TRANSLATION TRIM TRUE UNION UNIQUE "
    "UNKNOWN UPDATE UPPER USAGE USER USING VALUE VALUES VARCHAR VARYING VIEW WHEN WHENEVER "
    "WHERE WITH WORK WRITE YEAR ZONE";

// In both lists exactly one blank must stand between words, also where a literal is split over
// lines: a missing blank would fuse two words, a double one would add an empty word.
constexpr std::string_view kEngineWords = "INDEX RENAME START TOP TRUNCATE";

struct WordLess {
    bool operator()(std::string_view a, std::string_view b) const {
        return compareTextIgnoringAsciiCase(a, b) < 0;
    }
};

const std::vector<std::string_view>& sortedWords() {
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> all;
        for (std::string_view list : {kSql92Words, kEngineWords}) {
            while (!list.empty()) {
                // From "INDEX RENAME ..." this takes "INDEX" (blank at 5) and removes six
                // characters. At the last word find() returns npos, so substr() takes all that is
                // left and the list becomes empty, which ends the loop.
                std::size_t blank = list.find(' ');
                all.push_back(list.substr(0, blank));
                list.remove_prefix(blank == std::string_view::npos ? list.size() : blank + 1);
            }
        }
        std::sort(all.begin(), all.end(), WordLess{});
        return all;
    }();
    return words;
}

} // namespace

// The number is the word's index in sorted order, so adding a word to either list shifts the
// number of every word that sorts after it.
int reservedWordNumber(std::string_view word) {
    const auto& words = sortedWords();
    // lower_bound gives the first entry not less than the word, which may be the end or a
    // different word, hence the equality test that follows.
    auto found = std::lower_bound(words.begin(), words.end(), word, WordLess{});
    if (found == words.end() || compareTextIgnoringAsciiCase(*found, word) != 0)
        return -1;
    return static_cast<int>(found - words.begin());
}

} // namespace korvane::engine::sql
