import QtQuick
import QtTest
import Orvanta

// TxLink: the shortened id it shows, the whole id as help, and the page a click opens (recorded by
// `browser` instead of a real browser).
Item {
    id: root
    width: 500
    height: 200

    TestCase {
        id: testCase
        name: "TxLink"
        when: windowShown

        readonly property string txid: "4b2f9e0c1d7a53e8b6c0f2a9d4e1b7c3a5f8e2d6c9b0a1f4e7d3c6b9a2f5e8d1"

        Component {
            id: linkComponent
            TxLink {}
        }

        function init() {
            browser.clear()
        }

        function test_opens_data() {
            const dogecoin = Kinds.Network.Dogecoin
            const orvanta = Kinds.Network.Orvanta
            return [
                { tag: "dogecoin: the explorer's page", txid: txid, network: dogecoin,
                  server: "https://bridge.example.org",
                  page: "https://blockchair.com/dogecoin/transaction/" + txid },
                { tag: "orvanta: the server's page", txid: txid, network: orvanta,
                  server: "https://bridge.example.org", page: "https://bridge.example.org/#/tx/" + txid },
                { tag: "orvanta: a server with a trailing slash", txid: txid, network: orvanta,
                  server: "https://bridge.example.org/", page: "https://bridge.example.org/#/tx/" + txid },
                { tag: "orvanta: a server with a path keeps it", txid: txid, network: orvanta,
                  server: "https://example.org/bridge",
                  page: "https://example.org/bridge/#/tx/" + txid },
                { tag: "orvanta: a path with a port and a trailing slash", txid: txid,
                  network: orvanta, server: "https://example.org:8443/a/b/",
                  page: "https://example.org:8443/a/b/#/tx/" + txid },
                { tag: "dogecoin: an id that is not one stays inside the explorer's page",
                  txid: "ab cd/../x?y#z", network: dogecoin, server: "",
                  page: "https://blockchair.com/dogecoin/transaction/ab%20cd%2F..%2Fx%3Fy%23z" },
                { tag: "orvanta: an odd id is escaped in the fragment", txid: "ab cd#z",
                  network: orvanta, server: "https://bridge.example.org",
                  page: "https://bridge.example.org/#/tx/ab%20cd%23z" },
                { tag: "orvanta: no server, no page", txid: txid, network: orvanta, server: "",
                  page: "" },
                { tag: "no id, no page", txid: "", network: dogecoin, server: "", page: "" },
            ]
        }

        function test_opens(data) {
            const link = createTemporaryObject(linkComponent, root,
                                               { txid: data.txid, network: data.network,
                                                 server: data.server })
            waitForRendering(link)
            compare(link.hasLink, data.page !== "")
            mouseClick(link)
            compare(browser.opened, data.page === "" ? [] : [data.page])
            // A link is also followed from the keyboard: Space, Return or Enter.
            if (data.page !== "") {
                link.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                keyClick(Qt.Key_Return)
                keyClick(Qt.Key_Enter)
                compare(browser.opened, [data.page, data.page, data.page, data.page])
            }
        }

        function test_label_data() {
            return [
                { tag: "a full id", txid: txid, label: "4b2f9e0c1d\u2026f5e8d1" },
                { tag: "shorter than 16: the ends overlap", txid: "0123456789abc",
                  label: "0123456789\u2026789abc" },
                { tag: "shorter than 6", txid: "abc", label: "abc\u2026abc" },
                // A bridge's id is its text: what would turn the text around, or break it, is not
                // shown.
                { tag: "an id that turns around", txid: "\u202E" + txid + "\u202C",
                  label: "4b2f9e0c1d\u2026f5e8d1", whole: txid },
                { tag: "an id with controls and breaks", txid: "\u0007ab\u2067cd\r\nef\u2069",
                  label: "abcd  ef\u2026cd  ef", whole: "abcd  ef" },
            ]
        }

        function test_label(data) {
            const link = createTemporaryObject(linkComponent, root,
                                               { txid: data.txid, network: Kinds.Network.Dogecoin })
            compare(link.contentItem.text, data.label)
            compare(link.Accessible.name, data.label)
            const whole = data.whole === undefined ? data.txid : data.whole
            compare(link.Accessible.description, whole)
            compare(link.font.family, Theme.monoFamily)
            compare(link.font.pointSize, Theme.callout)
            verify(!link.help)
            mouseMove(link)
            verify(link.hovered)
            compare(link.help.text, whole)
            // The help shows after a short rest of the pointer, and goes with it.
            tryVerify(() => link.help.visible, 5000)
            mouseMove(root, root.width - 1, root.height - 1)
            tryVerify(() => !link.help, 5000)
        }
    }
}
