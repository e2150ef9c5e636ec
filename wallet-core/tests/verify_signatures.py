#!/usr/bin/python3
"""Signed payments checked by implementations that are not ours.

The core is driven through its shared library (the path is the first argument). Previous
transactions are made here with python-bitcoinlib; the signed transaction that "buildPayment"
returns is read back with python-bitcoinlib and every input is checked three ways:

- python-bitcoinlib's script interpreter runs the signature script against the spent output's
  script (VerifyScript with P2SH, STRICTENC, DERSIG and LOW_S; its signature hash is its own);
- the signature hash is also computed here from the transaction's fields, and python-ecdsa
  verifies the signature over it and derives the RFC 6979 signature for the same key and hash;
- the encoding rules that the interpreter of this version accepts without enforcing are checked
  here: strict DER, low s, a defined hash type and a compressed public key.

Run it with Debian's python3 (/usr/bin/python3), which has python3-bitcoinlib and python3-ecdsa.
"""

import ctypes
import hashlib
import json
import struct
import sys

import ecdsa
from ecdsa.util import sigdecode_der, sigencode_strings

from bitcoin.core import (CMutableTransaction, CMutableTxIn, CMutableTxOut, COutPoint,
                          CTransaction, b2lx, lx)
from bitcoin.core.script import (CScript, OP_CHECKSIG, OP_DUP, OP_EQUAL, OP_EQUALVERIFY,
                                 OP_HASH160, OP_RETURN, SIGHASH_ALL, SignatureHash)
from bitcoin.core.scripteval import (SCRIPT_VERIFY_DERSIG, SCRIPT_VERIFY_LOW_S, SCRIPT_VERIFY_P2SH,
                                     SCRIPT_VERIFY_STRICTENC, VerifyScript, VerifyScriptError)

CURVE = ecdsa.SECP256k1
ORDER = CURVE.order
FLAGS = (SCRIPT_VERIFY_P2SH, SCRIPT_VERIFY_STRICTENC, SCRIPT_VERIFY_DERSIG, SCRIPT_VERIFY_LOW_S)
P2PKH_VERSION = 30
P2SH_VERSION = 22
ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


class Core:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.wallet_core_request.restype = ctypes.c_void_p
        self.lib.wallet_core_request.argtypes = [ctypes.c_char_p]
        self.lib.wallet_core_free.restype = None
        self.lib.wallet_core_free.argtypes = [ctypes.c_void_p]

    def text(self, request):
        answer = self.lib.wallet_core_request(json.dumps(request).encode())
        try:
            return ctypes.string_at(answer).decode()
        finally:
            self.lib.wallet_core_free(answer)

    def ask(self, request):
        return json.loads(self.text(request))


def sha256d(data):
    return hashlib.sha256(hashlib.sha256(data).digest()).digest()


def hash160(data):
    return hashlib.new("ripemd160", hashlib.sha256(data).digest()).digest()


def base58check(version, payload):
    data = bytes([version]) + payload
    data += sha256d(data)[:4]
    n = int.from_bytes(data, "big")
    text = ""
    while n:
        n, r = divmod(n, 58)
        text = ALPHABET[r] + text
    return "1" * (len(data) - len(data.lstrip(b"\0"))) + text


class Key:
    def __init__(self, secret):
        self.secret = secret
        self.signing = ecdsa.SigningKey.from_secret_exponent(secret, curve=CURVE)
        self.verifying = self.signing.get_verifying_key()
        self.public = self.verifying.to_string("compressed")
        self.hash = hash160(self.public)
        self.script = CScript([OP_DUP, OP_HASH160, self.hash, OP_EQUALVERIFY, OP_CHECKSIG])
        self.address = base58check(P2PKH_VERSION, self.hash)
        self.hex = "%064x" % secret


def compact_size(n):
    if n < 253:
        return bytes([n])
    if n < 0x10000:
        return b"\xfd" + struct.pack("<H", n)
    return b"\xfe" + struct.pack("<I", n)


def legacy_sighash_all(tx, index, spent_script):
    """The SIGHASH_ALL signature hash, written out from the transaction's fields."""
    out = struct.pack("<i", tx.nVersion) + compact_size(len(tx.vin))
    for i, txin in enumerate(tx.vin):
        script = bytes(spent_script) if i == index else b""
        out += txin.prevout.hash + struct.pack("<I", txin.prevout.n)
        out += compact_size(len(script)) + script + struct.pack("<I", txin.nSequence)
    out += compact_size(len(tx.vout))
    for txout in tx.vout:
        script = bytes(txout.scriptPubKey)
        out += struct.pack("<q", txout.nValue) + compact_size(len(script)) + script
    out += struct.pack("<I", tx.nLockTime) + struct.pack("<I", SIGHASH_ALL)
    return sha256d(out)


def strict_der(sig):
    """The strict DER rules for a signature followed by its hash type byte."""
    if len(sig) < 9 or len(sig) > 73:
        return False
    if sig[0] != 0x30 or sig[1] != len(sig) - 3:
        return False
    len_r = sig[3]
    if 5 + len_r >= len(sig):
        return False
    len_s = sig[5 + len_r]
    if len_r + len_s + 7 != len(sig):
        return False
    for start, length in ((4, len_r), (6 + len_r, len_s)):
        if sig[start - 2] != 0x02 or length == 0:
            return False
        if sig[start] & 0x80:
            return False
        if length > 1 and sig[start] == 0 and not sig[start + 1] & 0x80:
            return False
    return True


def der_integers(sig):
    len_r = sig[3]
    r = int.from_bytes(sig[4:4 + len_r], "big")
    s = int.from_bytes(sig[6 + len_r:6 + len_r + sig[5 + len_r]], "big")
    return r, s


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, ok, what):
        if not ok:
            self.count += 1
            print("FAIL:", what)
        return ok


def previous_transaction(index, outputs):
    tx = CMutableTransaction()
    tx.nVersion = 1
    tx.vin = [CMutableTxIn(COutPoint(sha256d(b"funding %d" % index), index % 4),
                           CScript([b"\x01" * 8]), 0xFFFFFFFF)]
    tx.vout = [CMutableTxOut(value, script) for value, script in outputs]
    return CTransaction.from_tx(tx)


def make_wallet(key, stranger, inputs, seed):
    """Unspent outputs of the key spread over previous transactions of one to three outputs of
    the key each, with outputs of someone else in between, and decoys that are never spent."""
    utxos, raw, prev_outputs, candidates = [], {}, {}, []
    made = 0
    t = 0
    while made < inputs:
        per_tx = min(1 + (t + seed) % 3, inputs - made)
        outputs = []
        for k in range(per_tx):
            if k % 2 == 1:
                outputs.append((7000 + k, stranger.script))
            # Distinct values; a few equal ones show the stable order.
            value = 20_000_000 + ((made * 7919 + seed * 131) % 997) * 10_000
            if made % 10 == 9:
                value = 20_000_000
            outputs.append((value, key.script))
            made += 1
        prev = previous_transaction(seed * 1000 + t, outputs)
        txid = b2lx(prev.GetTxid())
        hex_text = prev.serialize().hex()
        raw[txid] = hex_text.upper() if t % 4 == 3 else hex_text
        for vout, txout in enumerate(prev.vout):
            prev_outputs[(txid, vout)] = txout
            if txout.scriptPubKey == key.script:
                utxo = {"txid": txid, "vout": vout, "value": str(txout.nValue),
                        "script": key.script.hex(), "confirmations": 1 + t % 5}
                utxos.append(utxo)
                candidates.append((txout.nValue, txid, vout))
        t += 1
    # Decoys: unconfirmed, in upper case, or of someone else; their transactions are missing.
    for i, (confirmations, script) in enumerate(((0, key.script.hex()),
                                                 (-3, key.script.hex()),
                                                 (9, key.script.hex().upper()),
                                                 (9, stranger.script.hex()))):
        utxos.insert(i * 2, {"txid": "%064x" % (i + 1), "vout": 0, "value": "99999999999",
                             "script": script, "confirmations": confirmations})
    return utxos, raw, prev_outputs, candidates


def verify_case(core, failures, key, stranger, inputs, data, change, fee_per_byte, to_p2sh, seed,
                stats):
    name = "%d inputs, %s, %s change, feePerByte %s%s" % (
        inputs, "%d bytes of data" % len(data) if data else "no data",
        "with" if change else "no", fee_per_byte,
        ", to a script hash" if to_p2sh else "")
    utxos, raw, prev_outputs, candidates = make_wallet(key, stranger, inputs, seed)

    # The plan by the rule: largest first, stable; every candidate is needed.
    order = sorted(candidates, key=lambda c: -c[0])
    total = sum(c[0] for c in candidates)
    rate = 1000 if fee_per_byte is None else fee_per_byte
    base = 115 + len(data) if data else 78
    estimate = (base + 149 * inputs) * rate
    amount = total - estimate - (2_500_000 if change else 700)
    fee = estimate if change else total - amount
    assert amount >= 1_000_000 and order[-1][0] > 2_500_000 + 149 * rate

    payee_hash = hash160(b"payee %d" % seed)
    if to_p2sh:
        payee_script = CScript([OP_HASH160, payee_hash, OP_EQUAL])
        payee = base58check(P2SH_VERSION, payee_hash)
    else:
        payee_script = CScript([OP_DUP, OP_HASH160, payee_hash, OP_EQUALVERIFY, OP_CHECKSIG])
        payee = base58check(P2PKH_VERSION, payee_hash)
    expected_outputs = [(amount, payee_script)]
    if data:
        expected_outputs.append((0, CScript([OP_RETURN, data])))
    if change:
        expected_outputs.append((total - amount - fee, key.script))

    request = {"op": "buildPayment", "key": key.hex, "utxos": utxos, "rawTxs": raw,
               "toAddress": payee, "amount": str(amount)}
    if data:
        request["data"] = data.hex()
    if fee_per_byte is not None:
        request["feePerByte"] = fee_per_byte
    answer = core.ask(request)
    if not failures.check("hex" in answer, "%s: answered %s" % (name, answer)):
        return
    failures.check(core.text(request) == json.dumps(answer, separators=(",", ":"),
                                                    sort_keys=True),
                   "%s: the same request signs the same bytes" % name)
    failures.check(answer["fee"] == str(fee), "%s: fee %s, expected %d" % (name, answer["fee"], fee))

    raw_bytes = bytes.fromhex(answer["hex"])
    tx = CTransaction.deserialize(raw_bytes)
    failures.check(tx.serialize() == raw_bytes, "%s: reads back to the same bytes" % name)
    failures.check(b2lx(tx.GetTxid()) == answer["txid"], "%s: txid" % name)
    failures.check(tx.nVersion == 1 and tx.nLockTime == 0, "%s: version and lock time" % name)
    failures.check([(b2lx(i.prevout.hash), i.prevout.n) for i in tx.vin] ==
                   [(txid, vout) for _, txid, vout in order],
                   "%s: inputs largest first" % name)
    failures.check([(o.nValue, o.scriptPubKey) for o in tx.vout] == expected_outputs,
                   "%s: outputs" % name)
    spent_total = sum(prev_outputs[(b2lx(i.prevout.hash), i.prevout.n)].nValue for i in tx.vin)
    failures.check(spent_total - sum(o.nValue for o in tx.vout) == fee,
                   "%s: inputs less outputs is the fee" % name)

    for index, txin in enumerate(tx.vin):
        what = "%s: input %d" % (name, index)
        failures.check(txin.nSequence == 0xFFFFFFFF, what + ": sequence")
        spent = prev_outputs[(b2lx(txin.prevout.hash), txin.prevout.n)].scriptPubKey
        try:
            VerifyScript(txin.scriptSig, spent, tx, index, flags=FLAGS)
        except Exception as e:  # any failure of the interpreter is a fault of the signature
            failures.check(False, "%s: VerifyScript: %s" % (what, e))

        pushes = list(txin.scriptSig)
        if not failures.check(len(pushes) == 2 and all(isinstance(p, bytes) for p in pushes),
                              what + ": two pushes"):
            continue
        sig, public = pushes
        failures.check(bytes(txin.scriptSig) ==
                       bytes([len(sig)]) + sig + bytes([len(public)]) + public,
                       what + ": direct pushes")
        failures.check(len(sig) <= 72 and strict_der(sig), what + ": strict DER " + sig.hex())
        failures.check(sig[-1] == SIGHASH_ALL, what + ": hash type")
        failures.check(public == key.public and public[0] in (2, 3), what + ": compressed key")

        z = legacy_sighash_all(tx, index, spent)
        failures.check(z == SignatureHash(spent, tx, index, SIGHASH_ALL),
                       what + ": the signature hash agrees with python-bitcoinlib's")
        r, s = der_integers(sig)
        failures.check(1 <= s <= ORDER // 2, what + ": low s")
        try:
            ok = key.verifying.verify_digest(sig[:-1], z, sigdecode=sigdecode_der)
        except Exception as e:
            ok = False
            print("  python-ecdsa:", e)
        failures.check(ok, what + ": python-ecdsa verifies the signature")
        # RFC 6979: the same nonce, so the same r; s is the low one of s and n - s.
        rr, raw_s = key.signing.sign_digest_deterministic(
            z, hashfunc=hashlib.sha256, sigencode=sigencode_strings)
        rr, raw_s = int.from_bytes(rr, "big"), int.from_bytes(raw_s, "big")
        failures.check(r == rr and s == min(raw_s, ORDER - raw_s), what + ": RFC 6979 nonce")
        stats["signatures"] += 1
        if raw_s > ORDER // 2:
            stats["high"] += 1

    # The interpreter does check: a changed output value breaks every signature.
    tampered = CMutableTransaction.from_tx(tx)
    tampered.vout[0].nValue -= 1
    try:
        VerifyScript(tx.vin[0].scriptSig, prev_outputs[(b2lx(tx.vin[0].prevout.hash),
                                                        tx.vin[0].prevout.n)].scriptPubKey,
                     CTransaction.from_tx(tampered), 0, flags=FLAGS)
        failures.check(False, "%s: a tampered transaction verifies" % name)
    except VerifyScriptError:
        pass

    # The core reads its own transaction back the same way.
    decoded = core.ask({"op": "decodeTx", "hex": answer["hex"]})
    failures.check(decoded.get("txid") == answer["txid"], "%s: decodeTx txid" % name)
    failures.check(decoded.get("inputs") == ["%s:%d" % (txid, vout) for _, txid, vout in order],
                   "%s: decodeTx inputs" % name)
    failures.check([(int(o["value"]), o["script"]) for o in decoded.get("outputs", [])] ==
                   [(v, bytes(s).hex()) for v, s in expected_outputs],
                   "%s: decodeTx outputs" % name)
    print("ok: %s (txid %s)" % (name, answer["txid"]))


def main():
    core = Core(sys.argv[1])
    failures = Failures()
    stats = {"signatures": 0, "high": 0}
    keys = [Key(1), Key(0xC0FFEE42), Key(2 ** 255 + 12345)]
    stranger = Key(7)
    peg_out = b"ORNO\x00" + bytes(range(20))
    seed = 0
    for inputs in (1, 3, 50):
        for data in (None, peg_out, bytes(range(80))):
            for change in (False, True):
                if data is not None and data != peg_out and inputs != 3:
                    continue  # the long data output once is enough
                seed += 1
                key = keys[seed % len(keys)]
                fee_per_byte = (None, 1000, 250)[seed % 3]
                verify_case(core, failures, key, stranger, inputs, data, change, fee_per_byte,
                            seed % 2 == 0, seed, stats)
    # With this many signatures, some raw ones had a high s that was written as n - s.
    failures.check(stats["high"] > 0, "no signature had a high raw s (%d signatures)"
                   % stats["signatures"])
    print("%d signatures, %d with a high raw s" % (stats["signatures"], stats["high"]))
    if failures.count:
        print("%d failures" % failures.count)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
