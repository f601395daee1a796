// The RCS archive of the revision benchmarks, made in GNU's layout: a 200-line file whose
// every revision changes one line, with a symbolic name on every hundredth revision; 5,000
// revisions unless asked for another count.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

namespace olv::bench {

inline constexpr int kRcsRevisions = 5000;
inline constexpr int kRcsLines = 200;

inline std::string makeRcsArchive(int revisions = kRcsRevisions)
{
    std::ostringstream admin, headers, texts;
    admin << "head\t1." << revisions << ";\naccess;\nsymbols";
    for (int r = revisions; r >= 1; --r)
        if (r % 100 == 0)
            admin << "\n\tR" << r << ":1." << r;
    admin << ";\nlocks; strict;\ncomment\t@# @;\n\n";

    for (int r = revisions; r >= 1; --r) {
        char date[32];
        std::snprintf(date, sizeof date, "2020.01.%02d.%02d.%02d.00", 1 + r / 1440, r / 60 % 24, r % 60);
        headers << "\n1." << r << "\ndate\t" << date << ";\tauthor alice;\tstate Exp;\nbranches;\nnext\t";
        if (r > 1)
            headers << "1." << r - 1;
        headers << ";\n";
        texts << "\n\n1." << r << "\nlog\n@change " << r << " of line " << r % kRcsLines + 1
              << "\n@\ntext\n@";
        if (r == revisions) {
            // Line k of the head holds the number of the last revision that changed it.
            for (int line = 1; line <= kRcsLines; ++line) {
                int last = revisions;
                while (last % kRcsLines + 1 != line)
                    --last;
                texts << "line " << line << " of revision " << last << "\n";
            }
        } else {
            // Rebuilds revision r from r + 1: the line that r + 1 changed goes back.
            const int line = (r + 1) % kRcsLines + 1;
            int previous = r;
            while (previous > 0 && previous % kRcsLines + 1 != line)
                --previous;
            texts << "d" << line << " 1\na" << line << " 1\nline " << line << " of revision " << previous
                  << "\n";
        }
        texts << "@\n";
    }
    return admin.str() + headers.str() + "\n\ndesc\n@benchmark archive\n@\n" + texts.str();
}

} // namespace olv::bench
