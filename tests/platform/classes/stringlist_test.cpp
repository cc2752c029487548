/*
 * Pins down the behaviour of string lists and pointer lists: splitting and joining text, delimited
 * and comma forms, name=value lines, searching, sorting, change events, object ownership and files
 * in code page 1251. Parsing tests run tables of input and expected lines, while the others drive
 * one list through a chain of calls in which each expected index or count builds on the calls
 * before it. Inserting a step in such a chain shifts the numbers after it. Ownership is measured
 * with objects that bump a counter in their destructor.
 */
#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QStringList Lines(const TStrings &s) { return s.ToStringList(); }

// The text is a C string, so it cannot carry a NUL; that case is built separately after the loop.
struct TextCase {
    const char *text;
    QStringList lines;
};

TEST(StringList, SetTextSplitsAtCrLfCrOrLfAndStopsAtNul) {
    // CR LF is one break, but LF CR is two, hence the empty line in "a\n\rb". A break ends a line
    // instead of opening another, so "a\r\n" is one line.
    const TextCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const auto &c : cases) {
        TStringList s;
        s.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(Lines(s), c.lines) << c.text;
    }
    TStringList s;
    s.SetText(QStringLiteral("one") + QChar(0) + QStringLiteral("\r\ntwo"));
    EXPECT_EQ(Lines(s), QStringList({"one"}));
}

TEST(StringList, TextJoinsWithCrLfAfterEveryLine) {
    TStringList s;
    EXPECT_EQ(s.Text(), QString());
    s.Add(QStringLiteral("a"));
    // An empty line still gets its CR LF, which tells a list of one empty line apart from an empty
    // list.
    s.Add(QString());
    EXPECT_EQ(s.Text(), QStringLiteral("a\r\n\r\n"));
}

struct DelimCase {
    const char *text;
    bool strict;
    QStringList lines;
};

TEST(StringList, DelimitedTextParsing) {
    // Without strict, spaces separate items as commas do, yet spaces around a comma add no empty
    // items. A closing quote ends its item even with no comma after it, so "ab"cd gives two. An
    // unclosed quote runs to the end. A trailing comma adds an empty item, while empty text gives
    // none.
    const DelimCase cases[] = {
        {"a,b,c", false, {"a", "b", "c"}},
        {"  a , b ", false, {"a", "b"}},
        {"a b,c", false, {"a", "b", "c"}},
        {"a b,c", true, {"a b", "c"}},
        {" a ,b", true, {" a ", "b"}},
        {"\"a,b\",c", false, {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", false, {"say \"hi\"", "x"}},
        {"\"ab\"cd,e", false, {"ab", "cd", "e"}},
        {"a,", false, {"a", ""}},
        {"a,,b", false, {"a", "", "b"}},
        {",", false, {"", ""}},
        {"\"\"", false, {""}},
        {"", false, {}},
        {"\"open", false, {"open"}},
    };
    for (const auto &c : cases) {
        TStringList s;
        s.SetStrictDelimiter(c.strict);
        s.SetDelimitedText(QString::fromLatin1(c.text));
        EXPECT_EQ(Lines(s), c.lines) << c.text << (c.strict ? " strict" : "");
    }
}

// A lone empty line has to be written as a pair of quotes, because empty text reads back as no
// lines at all. In {"a", ""} the comma already implies the empty item, so no quotes are needed.
TEST(StringList, CommaTextQuotesWhereNeededAndRoundTrips) {
    struct Case {
        QStringList lines;
        const char *comma;
    } const cases[] = {
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y"}, "\"x,y\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{""}, "\"\""},
        {{"a", ""}, "a,"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        TStringList s;
        s.AddStrings(c.lines);
        EXPECT_EQ(s.CommaText(), QString::fromLatin1(c.comma));
        TStringList back;
        back.SetCommaText(s.CommaText());
        EXPECT_EQ(Lines(back), c.lines) << c.comma;
    }
    // Delimiter and quote characters of one's own; CommaText ignores them.
    TStringList s;
    s.SetDelimiter(QLatin1Char(';'));
    s.SetQuoteChar(QLatin1Char('\''));
    // The quotes protect the semicolon, but the bare space in "c d" still splits, which makes
    // three items. Written back, just the item holding the delimiter is quoted.
    s.SetDelimitedText(QStringLiteral("'a;b';c d"));
    EXPECT_EQ(Lines(s), QStringList({"a;b", "c", "d"}));
    EXPECT_EQ(s.DelimitedText(), QStringLiteral("'a;b';c;d"));
    EXPECT_EQ(s.CommaText(), QStringLiteral("a;b,c,d"));
    // Asking for CommaText must not leave the comma behind as the list's delimiter.
    EXPECT_EQ(s.Delimiter(), QLatin1Char(';'));
}

TEST(StringList, NamesAndValues) {
    TStringList s;
    s.SetText(QStringLiteral("Host=local\r\nPort=3050\r\nnovalue\r\nEmpty=\r\nA=b=c\r\n"));
    EXPECT_EQ(s.Names(0), QStringLiteral("Host"));
    EXPECT_EQ(s.Names(2), QString());
    EXPECT_EQ(s.Values(QStringLiteral("port")), QStringLiteral("3050"));
    // The split is at the first "=", so later ones belong to the value.
    EXPECT_EQ(s.Values(QStringLiteral("A")), QStringLiteral("b=c"));
    EXPECT_EQ(s.Values(QStringLiteral("Missing")), QString());
    EXPECT_EQ(s.IndexOfName(QStringLiteral("EMPTY")), 3);
    EXPECT_EQ(s.ValueFromIndex(1), QStringLiteral("3050"));
    // A line with no "=" has an empty name, and the value starts one character past the name, so
    // "novalue" loses its "n".
    EXPECT_EQ(s.ValueFromIndex(2), QStringLiteral("ovalue"));
    s.SetValues(QStringLiteral("Port"), QStringLiteral("1"));
    EXPECT_EQ(s.Strings(1), QStringLiteral("Port=1"));
    s.SetValues(QStringLiteral("New"), QStringLiteral("v"));
    EXPECT_EQ(s.Strings(s.Count() - 1), QStringLiteral("New=v"));
    // Setting an empty value removes the line. "Port" thereby moves from index 1 to 0, where the
    // next step changes it.
    s.SetValues(QStringLiteral("Host"), QString());
    EXPECT_EQ(s.IndexOfName(QStringLiteral("Host")), -1);
    s.SetValueFromIndex(0, QStringLiteral("9"));
    EXPECT_EQ(s.Strings(0), QStringLiteral("Port=9"));
}

TEST(StringList, IndexOfIsCaseInsensitiveUnlessAsked) {
    TStringList s;
    s.AddStrings(QStringList({"Alpha", QStringLiteral("Ёлка"), "beta"}));
    EXPECT_EQ(s.IndexOf(QStringLiteral("ALPHA")), 0);
    // Case folding has to reach beyond ASCII, here to Cyrillic.
    EXPECT_EQ(s.IndexOf(QStringLiteral("ёЛКА")), 1);
    EXPECT_EQ(s.IndexOf(QStringLiteral("gamma")), -1);
    s.SetCaseSensitive(true);
    EXPECT_EQ(s.IndexOf(QStringLiteral("ALPHA")), -1);
    EXPECT_EQ(s.IndexOf(QStringLiteral("beta")), 2);
}

TEST(StringList, SortedListsDuplicatesAndErrors) {
    TStringList s;
    s.AddStrings(QStringList({"pear", "Apple", "fig", QStringLiteral("ёж"), QStringLiteral("еда"), QStringLiteral("жук")}));
    // The order is linguistic, not by code point: "ё" (U+0451) would otherwise come after "ж"
    // (U+0436).
    s.SetSorted(true);
    EXPECT_EQ(Lines(s), QStringList({"Apple", "fig", "pear", QStringLiteral("еда"), QStringLiteral("ёж"),
                                     QStringLiteral("жук")}));
    Integer index = -1;
    EXPECT_TRUE(s.Find(QStringLiteral("FIG"), index));
    EXPECT_EQ(index, 1);
    // A failed Find still sets the index, to the place where the line would go: 1, between "Apple"
    // and "fig". Add then uses that same place.
    EXPECT_FALSE(s.Find(QStringLiteral("banana"), index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(s.Add(QStringLiteral("banana")), 1);

    // dupIgnore answers the existing index and adds nothing.
    EXPECT_EQ(s.Add(QStringLiteral("PEAR")), 3);
    // Six lines plus "banana" make 7; the ignored "PEAR" adds nothing.
    EXPECT_EQ(s.Count(), 7);
    s.SetDuplicates(dupAccept);
    s.Add(QStringLiteral("pear"));
    EXPECT_EQ(s.Count(), 8);
    s.SetDuplicates(dupError);
    try {
        s.Add(QStringLiteral("fig"));
        FAIL();
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("String list does not allow duplicates"));
    }
    // Each of these would let the caller choose a line's place. Index 0 is valid, so the refusal
    // comes from the sorting alone.
    for (auto op : {0, 1, 2}) {
        try {
            if (op == 0)
                s.Insert(0, QStringLiteral("x"));
            else if (op == 1)
                s.SetStrings(0, QStringLiteral("x"));
            else
                s.Move(0, 1);
            FAIL() << op;
        } catch (const EStringListError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Operation not allowed on sorted list"));
        }
    }
    EXPECT_EQ(s.Count(), 8);
    try {
        // With 8 lines the last valid index is 7, so 8 is the first one out of range.
        s.Delete(8);
        FAIL();
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (8)"));
    }
}

TEST(StringList, CustomSortInsertMoveExchange) {
    TStringList s;
    s.AddStrings(QStringList({"ccc", "a", "bb"}));
    // The callback gets indexes, not lines, and reads the list while it is being sorted. The list
    // must therefore hold the current arrangement at every comparison.
    s.CustomSort([](TStringList *l, Integer i, Integer j) {
        return int(l->Strings(i).size()) - int(l->Strings(j).size());
    });
    EXPECT_EQ(Lines(s), QStringList({"a", "bb", "ccc"}));
    // Inserting gives a, x, bb, ccc. Moving 0 to 3 takes "a" out and puts it at the end, closing
    // the gap.
    s.Insert(1, QStringLiteral("x"));
    s.Move(0, 3);
    EXPECT_EQ(Lines(s), QStringList({"x", "bb", "ccc", "a"}));
    s.Exchange(0, 3);
    EXPECT_EQ(Lines(s), QStringList({"a", "bb", "ccc", "x"}));
    EXPECT_THROW(s.Insert(9, QStringLiteral("y")), EStringListError);
    EXPECT_THROW(s.Exchange(0, 4), EStringListError);
}

// Sort settles most comparisons on the lines' leading letter weights; the order it gives must be exactly the one
// the plain comparison gives through the same quicksort, ties (lines equal but for case) included.
TEST(StringList, SortMatchesTheComparisonItAbbreviates) {
    // Mixes case pairs, accented letters, digits, punctuation and an embedded NUL, so that many
    // lines tie or differ late.
    const QStringList alphabet = {"a", "A", "b", "z", "Z", "0", "9", "_", " ", "е", "Е", "ё", "Ё", "ж", "я", "Я",
                                  QString(QChar(0)), "~", "é", "É", "ß", "Ω"};
    // A fixed seed makes each run produce the same lines, so a failure can be repeated.
    quint32 seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (bool caseSensitive : {false, true}) {
        TStringList fast, plain;
        fast.SetCaseSensitive(caseSensitive);
        plain.SetCaseSensitive(caseSensitive);
        for (int i = 0; i < 3000; ++i) {
            QString line;
            // Uses the upper half of the generator's state, because the low bits of such a
            // generator repeat quickly. The remainder gives lengths 0 to 10.
            const int len = int(next() >> 16) % 11; // empty up to past both packed keys
            for (int k = 0; k < len; ++k)
                line += alphabet[int(next() >> 16) % alphabet.size()];
            fast.Add(line);
            plain.Add(line);
        }
        fast.Sort();
        // Both lists start in the same order, without which the placing of ties could not be
        // compared.
        plain.CustomSort([caseSensitive](TStringList *l, Integer i, Integer j) {
            return caseSensitive ? AnsiCompareStr(l->Strings(i), l->Strings(j))
                                 : AnsiCompareText(l->Strings(i), l->Strings(j));
        });
        ASSERT_EQ(Lines(fast), Lines(plain)) << "case sensitive " << caseSensitive;
        // Two equal results could still both be out of order, so neighbours are checked as well.
        for (Integer i = 1; i < fast.Count(); ++i)
            ASSERT_LE(caseSensitive ? AnsiCompareStr(fast.Strings(i - 1), fast.Strings(i))
                                    : AnsiCompareText(fast.Strings(i - 1), fast.Strings(i)),
                      0)
                << i;
    }
}

TEST(StringList, ChangeEventsOncePerUpdate) {
    TStringList s;
    int changing = 0, changed = 0;
    s.OnChanging = [&](TObject *) { ++changing; };
    s.OnChange = [&](TObject *) { ++changed; };
    s.Add(QStringLiteral("a"));
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    // Inside the bracket Add and SetText together report one change, which takes each counter from
    // 1 to 2.
    s.BeginUpdate();
    s.Add(QStringLiteral("b"));
    s.SetText(QStringLiteral("x\r\ny"));
    s.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
}

TEST(StringList, ObjectsOwnedAndAssigned) {
    // Declared outside the block because the list's destructor still increments it when the block
    // ends.
    int freed = 0;
    class TCounted : public TObject {
    public:
        explicit TCounted(int &n) : N(n) {}
        ~TCounted() override { ++N; }
        int &N;
    };
    {
        TStringList s(true);
        s.AddObject(QStringLiteral("a"), new TCounted(freed));
        s.AddObject(QStringLiteral("b"), new TCounted(freed));
        s.AddObject(QStringLiteral("c"), new TCounted(freed));
        TObject *b = s.Objects(1);
        EXPECT_EQ(s.IndexOfObject(b), 1);
        // The object travels with its line, and moving it frees nothing.
        s.Move(1, 0);
        EXPECT_EQ(s.Objects(0), b);
        EXPECT_EQ(freed, 0);
        s.Delete(0);
        EXPECT_EQ(freed, 1);

        TStringList copy;
        // The copy shares the object pointers but does not own them, so clearing it leaves the
        // counter at 1. The source frees the remaining two later, for 3 in total.
        copy.Assign(&s);
        EXPECT_EQ(Lines(copy), QStringList({"a", "c"}));
        EXPECT_EQ(copy.Objects(1), s.Objects(1));
        copy.Clear();
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 3);
}

TEST(StringList, FilesAndStreamsAreCp1251) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    TStringList s;
    s.Add(QStringLiteral("Привет, Ёжик №1"));
    // Neither symbol exists in the code page. Each becomes a single "?", even the emoji, which is
    // two UTF-16 units. The loss is permanent, as the reload below shows.
    s.Add(QStringLiteral("snow ☃ 😀"));
    s.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The literal is broken before the "1" because a hex escape takes in every hex digit that
    // follows it.
    EXPECT_EQ(bytes, QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6\xE8\xEA \xB9"
                                "1\r\nsnow ? ?\r\n"));
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Strings(0), QStringLiteral("Привет, Ёжик №1"));
    EXPECT_EQ(back.Strings(1), QStringLiteral("snow ? ?"));
    EXPECT_THROW(back.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EFOpenError);

    TMemoryStream ms;
    s.SaveToStream(&ms);
    // Saving moves the position forward, so the stream is rewound for the load to begin at the
    // first line.
    ms.SetPosition(0);
    TStringList fromStream;
    fromStream.LoadFromStream(&ms);
    EXPECT_EQ(fromStream.Strings(0), QStringLiteral("Привет, Ёжик №1"));
}

TEST(List, IndexErrorsAndOwnedObjects) {
    TList l;
    int a = 1, b = 2;
    l.Add(&a);
    l.Add(&b);
    l.Move(0, 1);
    EXPECT_EQ(l.Items(0), &b);
    // Remove answers the index the item had. After the move the order is b, a, so that is 1.
    EXPECT_EQ(l.Remove(&a), 1);
    try {
        l.Items(3);
        FAIL();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (3)"));
    }
    int freed = 0;
    class TCounted : public TObject {
    public:
        explicit TCounted(int &n) : N(n) {}
        ~TCounted() override { ++N; }
        int &N;
    };
    {
        TObjectList owned;
        owned.Add(new TCounted(freed));
        auto *kept = new TCounted(freed);
        owned.Add(kept);
        owned.Add(new TCounted(freed));
        owned.Delete(0);
        EXPECT_EQ(freed, 1);
        // Extract takes the object out without freeing it, and from then on the caller has to
        // delete it. The list frees just the one still inside, bringing the counter to 3.
        EXPECT_EQ(owned.Extract(kept), kept);
        EXPECT_EQ(freed, 1);
        delete kept;
        EXPECT_EQ(freed, 2);
    }
    EXPECT_EQ(freed, 3);
}

} // namespace
