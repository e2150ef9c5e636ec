// A wallet as the screenshots show it, put on the fake bridge through the harness: balances on
// both networks with DOGE arriving and leaving, a history on each, deposits, and a Dogecoin node
// whose last block is five minutes old.

function txid(seed) {
    const digits = "0123456789abcdef"
    let id = ""
    for (let i = 0; i < 64; ++i)
        id += digits[(seed * 7 + i * 13 + (i * i) % 11) % 16]
    return id
}

function entry(seed, net, confirmations) {
    return { txid: txid(seed), net: net, confirmations: confirmations, time: 1750000000 + seed }
}

// The bridge's records for the wallet of `key`; returns its address.
function serve(harness, key, options) {
    const address = harness.addressOf(key)
    const full = !options || !options.empty
    const large = options && options.large
    harness.setView("orvanta", address, {
        address: address,
        confirmed: large ? "12345678.12345678" : full ? "1234.5" : "0",
        pending: full ? "-12.5" : "0",
        utxos: [],
        history: full ? [entry(1, "-12.5", 0), entry(2, "250", 14), entry(3, "-3.25", 120),
                         entry(4, "1000", 512), entry(5, "0.00042", 700)] : []
    })
    if (!options || !options.noDogecoin) {
        harness.setView("dogecoin", address, {
            address: address,
            confirmed: large ? "98765432.87654321" : full ? "52340.75" : "0",
            pending: full ? "1.5" : "0",
            utxos: [],
            history: full ? [entry(11, "1.5", 0), entry(12, "-500", 3), entry(13, "50000", 42)] : []
        })
    }
    harness.setDeposits(address, full ? [
        { txid: txid(21), vout: 0, amount: "500", confirmations: 3, required: 20, status: "confirming" },
        { txid: txid(22), vout: 1, amount: "120", confirmations: 6, required: 6, status: "crediting" },
        { txid: txid(23), vout: 0, amount: "2500", confirmations: 6, required: 6, status: "held",
          reason: "The deposit is over the bridge's limit." }
    ] : [])
    const status = harness.status()
    status.orvantaHeight = 812345
    status.dogecoinHeight = 5123456
    if (full)
        status.dogecoinBlockTime = Math.floor(Date.now() / 1000) - 300
    harness.setStatus(status)
    return address
}

// The model's own records of payments in flight.
function payments(harness, model) {
    harness.setWithdrawals(model, [
        { txid: txid(31), to: harness.otherAddress, amount: "2500000000", status: "pending" },
        { txid: txid(32), to: harness.otherAddress, amount: "10000000000", status: "paid",
          pays: "99", paymentConfirmations: 0 }
    ])
    harness.setOutgoing(model, [
        { txid: txid(41), network: "dogecoin", kind: "send", to: harness.otherAddress,
          amount: "4200000000", change: "750000000" },
        { txid: txid(42), network: "orvanta", kind: "send", to: harness.otherAddress,
          amount: "1000000000", change: "250000000" }
    ])
}
