// The model's records on their own: the stored JSON forms of the two lists (what is written, what
// reads, what is kept unread and what makes a list unreadable), a stored list's edits with the
// elements it keeps unread in a real settings file, the reference date, the payment texts and the
// sync percentage.
#include "model/Records.h"
#include "model/AppModel.h"
#include "model/StoredList.h"
#include "support/Printing.h"
#include "support/VaultFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

using namespace orvanta;

namespace {

const QString kTxid =
    QStringLiteral("4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b");

Outgoing sampleOutgoing()
{
    Outgoing o;
    o.txid = kTxid;
    o.network = Network::dogecoin;
    o.kind = PaymentKind::moveIn;
    o.to = "A7HRQk3GFCW2QasvdZxXuYj8kkQK5QrYLs";
    o.amount = 9'007'199'254'740'993ULL; // above 2^53: stays exact
    o.change = 12;
    o.spent = {kTxid + ":0", kTxid + ":7"};
    o.time = 760'000'000.125;
    return o;
}

Withdrawal sampleWithdrawal(bool withPayout)
{
    Withdrawal w;
    w.txid = kTxid;
    w.to = "DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZkE";
    w.amount = 500'000'000;
    w.time = 760'000'001.5;
    w.status = PayoutState::sending;
    if (withPayout) {
        w.pays = "4.99";
        w.paymentTxid = kTxid;
        w.paymentConfirmations = -2;
    }
    return w;
}

QJsonObject firstObject(const QByteArray &list)
{
    return QJsonDocument::fromJson(list).array().at(0).toObject();
}

} // namespace

TEST(StoredLists, OutgoingRoundTripsWithEveryField)
{
    const Outgoing o = sampleOutgoing();
    const QByteArray stored = encodeOutgoingList({o, o});
    const auto read = decodeOutgoingList(stored);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2);
    const Outgoing &back = read->at(0);
    EXPECT_EQ(back.txid, o.txid);
    EXPECT_EQ(back.network, o.network);
    EXPECT_EQ(back.kind, o.kind);
    EXPECT_EQ(back.to, o.to);
    EXPECT_EQ(back.amount, o.amount);
    EXPECT_EQ(back.change, o.change);
    EXPECT_EQ(back.spent, o.spent);
    EXPECT_EQ(back.time, o.time);

    // Integers as JSON integers, the time as a number with its fraction, keys by field name.
    EXPECT_TRUE(stored.contains("\"amount\":9007199254740993")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("\"time\":760000000.125")) << stored.toStdString();
    EXPECT_EQ(firstObject(stored).keys(),
              QStringList({"amount", "change", "kind", "network", "spent", "time", "to", "txid"}));
}

TEST(StoredLists, AbsentWithdrawalFieldsHaveNoKey)
{
    const QByteArray bare = encodeWithdrawalList({sampleWithdrawal(false)});
    EXPECT_EQ(firstObject(bare).keys(), QStringList({"amount", "status", "time", "to", "txid"}));
    const auto readBare = decodeWithdrawalList(bare);
    ASSERT_TRUE(readBare);
    EXPECT_FALSE(readBare->at(0).pays);
    EXPECT_FALSE(readBare->at(0).paymentTxid);
    EXPECT_FALSE(readBare->at(0).paymentConfirmations);

    const auto readFull = decodeWithdrawalList(encodeWithdrawalList({sampleWithdrawal(true)}));
    ASSERT_TRUE(readFull);
    EXPECT_EQ(readFull->at(0).pays, std::optional<QString>("4.99"));
    EXPECT_EQ(readFull->at(0).paymentTxid, std::optional<QString>(kTxid));
    EXPECT_EQ(readFull->at(0).paymentConfirmations, std::optional<qint64>(-2));
}

// Elements that do not read as records of this version are kept, byte for byte and in their
// places, and written back so; only a value that is no JSON array does not read at all.
TEST(StoredLists, WhatReadsWhatIsKeptUnreadAndWhatDoesNotRead)
{
    struct Case {
        const char *name;
        QByteArray json;
        bool readable;
        QList<qsizetype> keptPlaces; // of a readable list
    };
    // A record as the wallet writes it.
    const QByteArray good = R"({"amount":"1","status":"sending","time":1.5,"to":"D","txid":"t"})";
    const Case withdrawals[] = {
        {"empty list", "[]", true, {}},
        {"keys in any order, unknown keys ignored",
         R"([{"status":"paid","zzz":[1,{}],"time":2.5,"amount":"1","to":"D","txid":"t"}])",
         true,
         {}},
        {"null optional fields read as absent",
         R"([{"txid":"t","to":"D","amount":"1","time":1,"status":"s","pays":null,)"
         R"("paymentTxid":null,"paymentConfirmations":null}])",
         true,
         {}},
        {"an integer time",
         R"([{"txid":"t","to":"D","amount":"1","time":1,"status":"sending"}])",
         true,
         {}},
        {"no status", R"([{"txid":"t","to":"D","amount":"1","time":1}])", true, {0}},
        {"amount as a number",
         R"([{"txid":"t","to":"D","amount":1,"time":1,"status":"s"}])",
         true,
         {0}},
        {"time as text",
         R"([{"txid":"t","to":"D","amount":"1","time":"1","status":"s"}])",
         true,
         {0}},
        {"paymentConfirmations as a fraction",
         R"([{"txid":"t","to":"D","amount":"1","time":1,"status":"s","paymentConfirmations":1.5}])",
         true,
         {0}},
        {"a bad record among good ones",
         "[" + good + R"(,{"txid":"t"},)" + good + R"(,["x", "]\"}"] ,)" + good + "]",
         true,
         {1, 3}},
        {"a number beyond any double", R"(["a",1e999999,null])", false, {}},
        {"a list of texts", R"(["a", "b"])", true, {0, 1}},
        {"an object, not a list", good, false, {}},
        {"truncated", "[" + good, false, {}},
        {"not JSON", "@ByteArray(x)", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case &c : withdrawals) {
        SCOPED_TRACE(c.name);
        const auto list = readWithdrawalList(c.json);
        ASSERT_EQ(list.has_value(), c.readable);
        if (!list)
            continue;
        QList<qsizetype> places;
        for (const KeptElement &kept : list->kept)
            places.append(kept.place);
        EXPECT_EQ(places, c.keptPlaces);
        // What the wallet writes back of it: every element, the kept ones as they were.
        const auto again = readWithdrawalList(writeWithdrawalList(*list));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *list);
    }
    const auto mixed = readWithdrawalList("[" + good + R"(,{"txid":"t"},)" + good +
                                          R"(,["x", "]\"}"] ,)" + good + "]");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->records.size(), 3);
    EXPECT_EQ(mixed->kept, (QList<KeptElement>{{1, R"({"txid":"t"})"}, {3, R"(["x", "]\"}"])"}}));
    EXPECT_EQ(writeWithdrawalList(*mixed),
              "[" + good + R"(,{"txid":"t"},)" + good + R"(,["x", "]\"}"],)" + good + "]");

    const QByteArray outgoing =
        R"({"txid":"t","network":"orvanta","kind":"send","to":"D","amount":1,"change":0,)"
        R"("spent":["t:0"],"time":1})";
    const struct {
        const char *name;
        const char *from;
        const char *to;
    } edits[] = {
        {"amount is unsigned", "\"amount\":1", "\"amount\":-1"},
        {"outpoints are texts", R"(["t:0"])", "[1]"},
        {"a network this version lacks", R"("network":"orvanta")", R"("network":"bitcoin")"},
        {"a move is stored as \"move\"", R"("kind":"send")", R"("kind":"moveIn")"},
    };
    EXPECT_EQ(decodeOutgoingList("[" + outgoing + "]")->size(), 1);
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.name);
        const QByteArray stored = "[" + QByteArray(outgoing).replace(edit.from, edit.to) + "]";
        const auto list = readOutgoingList(stored);
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->records.isEmpty());
        EXPECT_EQ(writeOutgoingList(*list), stored);
    }
}

// A withdrawal's amount reads only as the whole koinu it says; any other stored text keeps its
// record unread, to be written back as it stood (never read as 0).
TEST(StoredLists, AWithdrawalsAmountReadsAsWholeKoinuOrKeepsItsRecordUnread)
{
    const struct {
        const char *stored;
        std::optional<std::uint64_t> koinu;
    } cases[] = {
        {"500000000", 500'000'000},
        {"0", 0},
        {"+1", 1},
        {"007", 7},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        // Not a whole number of koinu within 64 bits.
        {"18446744073709551616", std::nullopt},
        {"2.5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"\u0661", std::nullopt}, // an Arabic-Indic digit one
    };
    const QByteArray before = encodeWithdrawalList({sampleWithdrawal(false)});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QByteArray record = R"({"amount":")" + QByteArray(c.stored) +
                                  R"(","status":"sending","time":1.5,"to":"D","txid":"t"})";
        const QByteArray stored = before.chopped(1) + "," + record + "]";
        const auto list = readWithdrawalList(stored);
        ASSERT_TRUE(list);
        if (c.koinu) {
            ASSERT_EQ(list->records.size(), 2);
            EXPECT_EQ(list->records.at(1).amount, *c.koinu);
            EXPECT_EQ(QJsonDocument::fromJson(writeWithdrawalList(*list))
                          .array()
                          .at(1)
                          .toObject()
                          .value("amount"),
                      QString::number(*c.koinu));
        } else {
            ASSERT_EQ(list->records.size(), 1);
            EXPECT_EQ(list->records.at(0), sampleWithdrawal(false));
            EXPECT_EQ(writeWithdrawalList(*list), stored);
        }
    }
    // What the wallet wrote reads back and is written again byte for byte.
    const QByteArray written = encodeWithdrawalList({sampleWithdrawal(true)});
    EXPECT_TRUE(written.contains(R"("amount":"500000000")")) << written.toStdString();
    EXPECT_EQ(encodeWithdrawalList(*decodeWithdrawalList(written)), written);
}

TEST(StoredLists, AWithdrawalsStatusWordIsKeptAsStored)
{
    const struct {
        const char *word;
        PayoutState state;
    } cases[] = {
        {"sending", PayoutState::sending},
        {"pending", PayoutState::pending},
        {"paid", PayoutState::paid},
        {"unknown", PayoutState::unknown},
        // Words the wallet does not tell apart keep their text: a later version's, another case.
        {"queued", PayoutState::other},
        {"Paid", PayoutState::other},
        {"", PayoutState::other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        // As the wallet writes it: keys in byte order, the time with its fraction.
        const QByteArray stored = R"([{"amount":"1","status":")" + QByteArray(c.word) +
                                  R"(","time":1.5,"to":"D","txid":"t"}])";
        const auto list = decodeWithdrawalList(stored);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->at(0).status.state(), c.state);
        EXPECT_EQ(list->at(0).qmlStatus(), QString::fromUtf8(c.word));
        EXPECT_EQ(encodeWithdrawalList(*list), stored);
    }
}

TEST(ReferenceDate, SecondsSince2001)
{
    const QDateTime start(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(referenceSeconds(start), 0.0);
    EXPECT_EQ(referenceSeconds(start.addSecs(90)), 90.0);
    EXPECT_EQ(dateFromReferenceSeconds(1.5), start.addMSecs(1500));
    EXPECT_FALSE(dateFromReferenceSeconds(std::nan("")).isValid());
    EXPECT_NEAR(referenceSecondsNow(), referenceSeconds(QDateTime::currentDateTimeUtc()), 5.0);
}

TEST(PaymentTexts, Titles)
{
    struct Case {
        PendingPayment::Kind kind;
        Network network;
        std::uint64_t koinu;
        const char *title;
    };
    const Case cases[] = {
        {PendingPayment::Kind::send, Network::dogecoin, 150'000'000, "Send on Dogecoin"},
        {PendingPayment::Kind::send, Network::orvanta, 1, "Send on Orvanta"},
        {PendingPayment::Kind::moveIn, Network::dogecoin, 123'456'700'000'000, "Move to Orvanta"},
        {PendingPayment::Kind::withdraw, Network::orvanta, 500'000'000, "Withdraw to Dogecoin"},
    };
    for (const Case &c : cases) {
        PendingPayment p;
        p.kind = c.kind;
        p.network = c.network;
        p.koinu = c.koinu;
        EXPECT_EQ(p.title(), QString::fromUtf8(c.title));
    }
}

// A stored list is read as a save would have kept it: the newest records (the first) up to the
// limit, without looking at what follows them; a list far larger than any save writes is not
// read at all.
TEST(StoredLists, ReadingStopsWhereASaveWouldHaveStopped)
{
    const auto outgoingList = [](int count, const QByteArray &after) {
        QByteArray json = "[";
        for (int i = 0; i < count; ++i) {
            json += QByteArray(i ? "," : "") + R"({"txid":"t)" + QByteArray::number(i) +
                    R"(","network":"orvanta","kind":"send","to":"D","amount":1,"change":0,)"
                    R"("spent":["t:0"],"time":)" +
                    QByteArray::number(1000 - i) + "}";
        }
        return json + after + "]";
    };

    const auto read = decodeOutgoingList(outgoingList(200, R"(,{"not":"a record"})"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), kMaxListRecords);
    EXPECT_EQ(read->front().txid, "t0");
    EXPECT_EQ(read->back().txid, "t" + QString::number(kMaxListRecords - 1));
    EXPECT_EQ(AppModel::kMaxStoredRecords, kMaxListRecords) << "reads keep what saves keep";

    const auto few = decodeOutgoingList(outgoingList(3, ""));
    ASSERT_TRUE(few);
    EXPECT_EQ(few->size(), 3);

    // One record whose spent outpoints alone are more than any list the wallet stores.
    QByteArray huge = R"([{"txid":"t","network":"orvanta","kind":"send","to":"D","amount":1,)"
                      R"("change":0,"time":1,"spent":[)";
    const QByteArray outpoint = "\"" + kTxid.toLatin1() + ":0\"";
    while (huge.size() <= kMaxListBytes)
        huge += outpoint + ",";
    huge += outpoint + "]}]";
    EXPECT_FALSE(decodeOutgoingList(huge));
    EXPECT_FALSE(decodeWithdrawalList(QByteArray(kMaxListBytes + 1, ' ') + "[]"));
}

namespace {

// Lists of payments in flight written as words: "a" is the record of the transaction aaa…a, "a'"
// the same transaction recorded again later, "a*" its record with another destination, and "?a"
// a record of the same shape on a network this version does not know.
Outgoing wordRecord(const QString &word)
{
    Outgoing o;
    o.txid = QString(64, word.at(word.startsWith('?') ? 1 : 0));
    o.network = Network::orvanta;
    o.to = word.endsWith('*') ? QStringLiteral("DOther") : QStringLiteral("DTo");
    o.amount = 5;
    o.spent = {o.txid + ":0"};
    o.time = word.endsWith('\'') ? 99 : 1;
    return o;
}

QByteArray wordElement(const QString &word)
{
    const QByteArray json = encodeOutgoingList({wordRecord(word)}).chopped(1).mid(1);
    if (!word.startsWith('?'))
        return json;
    return QByteArray(json).replace(R"("network":"orvanta")", R"("network":"litecoin")");
}

QByteArray wordList(const QStringList &words)
{
    QByteArrayList elements;
    for (const QString &word : words)
        elements.append(wordElement(word));
    return "[" + elements.join(',') + "]";
}

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts);
}

} // namespace

// The elements a list keeps unread stay where they stood through every edit and save: a new record
// comes before them all, a removed record leaves them to the record before it, and only the
// limit of kMaxStored elements, the oldest going first, ever takes one out.
TEST(StoredLists, EditsKeepTheElementsNotReadInTheirPlaces)
{
    using List = StoredList<Outgoing>;
    struct Case {
        const char *name;
        QStringList stored;
        std::function<void(List &)> edit;
        QStringList after;
    };
    QStringList fifty = {"?~"};
    for (const char c : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm"))
        fifty.append(QString(QLatin1Char(c)));
    EXPECT_EQ(fifty.size(), List::kMaxStored);
    QStringList fiftyAfter = QStringList{"n"} + fifty.mid(0, List::kMaxStored - 1);
    const Case cases[] = {
        {"a new record comes first", words("?1 a ?2 b"), [](List &l) { l.record(wordRecord("n")); },
         words("n ?1 a ?2 b")},
        {"a removed record leaves what followed it to the one before", words("a ?1 b ?2 c"),
         [](List &l) { l.remove(QString(64, 'b')); }, words("a ?1 ?2 c")},
        {"the first record removed", words("?1 a ?2 b"),
         [](List &l) { l.remove(QString(64, 'a')); }, words("?1 ?2 b")},
        {"every record removed", words("a ?1 b ?2"),
         [](List &l) { EXPECT_EQ(l.removeIf([](const Outgoing &) { return true; }), 2); },
         words("?1 ?2")},
        {"a record made again moves to the front", words("a ?1 b"),
         [](List &l) { l.record(wordRecord("b'")); }, words("b' a ?1")},
        {"an edited record stays in its place", words("a ?1 b ?2"),
         [](List &l) {
             Outgoing *b = l.find(QString(64, 'b'));
             ASSERT_TRUE(b);
             b->to = "DOther";
         },
         words("a ?1 b* ?2")},
        {"an element not read is one of the newest fifty", fifty,
         [](List &l) { l.record(wordRecord("n")); }, fiftyAfter},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vaulttest::TempDir tmp;
        SettingsStore settings(QString::fromStdString((tmp.path() / "settings.conf").string()));
        const std::optional<QString> address = QStringLiteral("DAddress");
        settings.setData("outgoing.DAddress", wordList(c.stored));
        List list("outgoing.", writeOutgoingList, readOutgoingList);
        list.load(settings, address);
        QList<Outgoing> known;
        for (const QString &word : c.stored) {
            if (!word.startsWith('?'))
                known.append(wordRecord(word));
        }
        EXPECT_EQ(list.records(), known) << "only the records this version reads are used";
        EXPECT_TRUE(list.writable());
        c.edit(list);
        list.save(settings, address);
        EXPECT_EQ(settings.data("outgoing.DAddress"), wordList(c.after));
    }
}

// Removing a record from the list of an address no longer shown keeps what that list holds unread;
// a stored value that is no list is never written over, neither by a save nor by such a removal.
TEST(StoredLists, AStoredValueThatDoesNotReadIsNeverWrittenOver)
{
    vaulttest::TempDir tmp;
    SettingsStore settings(QString::fromStdString((tmp.path() / "settings.conf").string()));
    StoredList<Outgoing> list("outgoing.", writeOutgoingList, readOutgoingList);
    const std::optional<QString> other = QStringLiteral("DOther");
    settings.setData("outgoing.DOther", wordList(words("a ?1 b")));
    list.removeStored(settings, other, QString(64, 'b'));
    EXPECT_EQ(settings.data("outgoing.DOther"), wordList(words("a ?1")));

    const std::optional<QString> address = QStringLiteral("DAddress");
    for (const QByteArray &unread :
         {QByteArray("not a list"), QByteArray(R"({"txid":"t"})"), QByteArray("[{\"txid\":"),
          QByteArray(kMaxListBytes, ' ') + "[]"}) {
        SCOPED_TRACE(unread.left(20).toStdString());
        settings.setData("outgoing.DAddress", unread);
        list.load(settings, address);
        EXPECT_TRUE(list.records().isEmpty());
        EXPECT_FALSE(list.writable());
        list.record(wordRecord("n"));
        list.save(settings, address);
        list.removeStored(settings, address, QString(64, 'n'));
        EXPECT_EQ(settings.data("outgoing.DAddress"), unread);
        EXPECT_EQ(list.records(), QList<Outgoing>{wordRecord("n")}) << "memory still holds it";
    }
    // Another list loaded: saves write again.
    list.load(settings, other);
    EXPECT_TRUE(list.writable());
    list.record(wordRecord("n"));
    list.save(settings, other);
    EXPECT_EQ(settings.data("outgoing.DOther"), wordList(words("n a ?1")));

    // A list made in memory for no address holds nothing of the one loaded before it, so that
    // nothing of an address is ever saved under another.
    list.assign({wordRecord("b")});
    EXPECT_TRUE(list.writable());
    list.save(settings, std::nullopt);
    EXPECT_EQ(settings.data("outgoing."), wordList(words("b")));
}
