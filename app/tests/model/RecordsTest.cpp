// The model's records on their own: the stored JSON forms of the two lists (what is written, what
// reads and what makes a list unreadable), the reference date, the payment texts and the sync
// percentage.
#include "model/Records.h"
#include "model/AppModel.h"
#include "support/Printing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    w.amount = "500000000";
    w.time = 760'000'001.5;
    w.status = "sending";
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

TEST(StoredLists, WhatReadsAndWhatMakesAListUnreadable)
{
    struct Case {
        const char *name;
        QByteArray json;
        bool readable;
    };
    const QByteArray good = R"({"txid":"t","to":"D","amount":"1","time":1,"status":"sending"})";
    const Case cases[] = {
        {"empty list", "[]", true},
        {"keys in any order, unknown keys ignored",
         R"([{"status":"paid","zzz":[1,{}],"time":2.5,"amount":"1","to":"D","txid":"t"}])", true},
        {"null optional fields read as absent",
         R"([{"txid":"t","to":"D","amount":"1","time":1,"status":"s","pays":null,)"
         R"("paymentTxid":null,"paymentConfirmations":null}])",
         true},
        {"an integer time", "[" + good + "]", true},
        {"no status", R"([{"txid":"t","to":"D","amount":"1","time":1}])", false},
        {"amount as a number", R"([{"txid":"t","to":"D","amount":1,"time":1,"status":"s"}])",
         false},
        {"time as text", R"([{"txid":"t","to":"D","amount":"1","time":"1","status":"s"}])", false},
        {"paymentConfirmations as a fraction",
         R"([{"txid":"t","to":"D","amount":"1","time":1,"status":"s","paymentConfirmations":1.5}])",
         false},
        {"one bad record spoils the list", "[" + good + R"(,{"txid":"t"}])", false},
        {"an object, not a list", good, false},
        {"a list of texts", R"(["a"])", false},
        {"truncated", "[" + good, false},
        {"not JSON", "@ByteArray(x)", false},
        {"empty", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeWithdrawalList(c.json).has_value(), c.readable);
    }

    const QByteArray outgoing =
        R"({"txid":"t","network":"orvanta","kind":"send","to":"D","amount":1,"change":0,)"
        R"("spent":["t:0"],"time":1})";
    EXPECT_TRUE(decodeOutgoingList("[" + outgoing + "]"));
    QByteArray negative = outgoing;
    negative.replace("\"amount\":1", "\"amount\":-1");
    EXPECT_FALSE(decodeOutgoingList("[" + negative + "]")) << "amount is unsigned";
    QByteArray spentNumbers = outgoing;
    spentNumbers.replace(R"(["t:0"])", "[1]");
    EXPECT_FALSE(decodeOutgoingList("[" + spentNumbers + "]"));
    QByteArray otherNetwork = outgoing;
    otherNetwork.replace(R"("network":"orvanta")", R"("network":"bitcoin")");
    EXPECT_FALSE(decodeOutgoingList("[" + otherNetwork + "]")) << "a network the wallet lacks";
    QByteArray otherKind = outgoing;
    otherKind.replace(R"("kind":"send")", R"("kind":"moveIn")");
    EXPECT_FALSE(decodeOutgoingList("[" + otherKind + "]")) << "a move is stored as \"move\"";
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
