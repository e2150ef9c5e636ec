/* The wallet core's request interface.
 *
 * wallet_core_request takes one NUL-terminated UTF-8 JSON request whose "op" names an operation and
 * returns one NUL-terminated UTF-8 JSON answer, never NULL. The answer belongs to the caller until
 * it is handed to wallet_core_free, which overwrites every byte of it with zero and releases it.
 * The core keeps nothing between calls, so calls from different threads are independent.
 *
 * THE REQUEST
 *
 * A JSON object: "op" anywhere among its keys, with the operation's fields beside it; keys that
 * the operation does not have are ignored, here and in the records inside. (A record may also be
 * written as an array of its field values in their order below, the request's own array opening
 * with the op name; every field is then present, null for an absent optional one.) Arrays and
 * objects nest at most 127 deep; only JSON white space may follow the request.
 *
 *   field          JSON type                   meaning
 *   "text"         string                      typed by a person; leading and trailing white
 *                                              space, Unicode's included, is trimmed
 *   "key"          string                      a secret key as 64 hexadecimal digits (either case,
 *                                              not trimmed)
 *   "address", "fromAddress", "toAddress"
 *                  string                      a Base58Check address (white space around it is
 *                                              trimmed)
 *   "signers"      {"required": u8, "publicKeys": [string]}
 *                                              the bridge's signer set; keys as compressed public
 *                                              keys in hexadecimal, in the bridge's order
 *   "koinu"        integer, 0 to 2^64-1        an amount in koinu (1/100,000,000 DOGE)
 *   "amount"       string                      koinu as decimal digits with an optional leading
 *                                              "+", at most 2^64-1
 *   "utxos"        [{"txid": string, "vout": u32, "value": string, "script": string,
 *                    "confirmations": i64}]    the spendable outputs as the bridge lists them
 *   "rawTxs"       {txid: hex string}          the previous transactions, as hexadecimal; a
 *                                              txid given twice keeps its last value
 *   "hex"          string                      a raw transaction as hexadecimal (either case)
 *   "data"         string, optional            bytes as hexadecimal for a data (OP_RETURN)
 *                                              output; absent, null or "" make none
 *   "versions"     {"p2pkh": u8, "p2sh": u8, "wif": u8}, optional
 *                                              the network's version bytes; absent or null: the
 *                                              Dogecoin main network, 30, 22 and 158
 *   "feePerByte"   integer, 0 to 2^64-1, optional
 *                                              koinu per estimated byte; absent or null: 1000
 *
 * Integer fields take JSON integers only (no fraction or exponent), string fields JSON strings
 * only. An optional field given as null is the same as an absent one.
 *
 * THE ANSWER
 *
 * One compact JSON object, keys in byte order. On success it holds the keys of the operation
 * below; a failure is {"error": message}, a text for the person using the wallet. Amounts are
 * decimal strings of koinu; all hexadecimal is lower case. An output, in planPayment's and
 * decodeTx's "outputs", is {"kind", "script", "value"} with "kind" "address" (a pay-to-pubkey-hash
 * or pay-to-script-hash script; then also "address"), "data" (OP_RETURN and one push; then also
 * "data", the pushed bytes, and "withdrawalTo", the payout address of a peg-out payload or null) or
 * "other".
 *
 * THE OPERATIONS, with their fields and answers, and their failures in the order they are checked
 * (the first one found is the answer; "versions" is optional wherever it is listed)
 *
 *   newKey         no fields
 *                  -> "key": a fresh random key, 64 hexadecimal digits
 *   parseKey       "text": a compressed-key WIF or 64 hexadecimal digits
 *                  -> "key"
 *                  "not base58", "too short", "checksum mismatch: check for a typo",
 *                  "this is an uncompressed-key WIF; export a compressed one",
 *                  "not a private key", "not a valid private key"
 *   keyInfo        "key", "versions"
 *                  -> "address" (pay-to-pubkey-hash), "hash160" (40 digits), "publicKey"
 *                  (compressed, 66 digits), "script" (the address's output script)
 *                  "key is not hex", "a private key is 32 bytes", "not a valid private key"
 *   wif            "key", "versions"
 *                  -> "wif": the key as a compressed-key WIF
 *                  as keyInfo
 *   decodeAddress  "address", "versions"
 *                  -> "hash160", "kind" (the JSON number 0 for pay-to-pubkey-hash, 1 for
 *                  pay-to-script-hash; the only number in any answer), "script"
 *                  "not base58", "too short", "checksum mismatch: check for a typo",
 *                  "not a pay-to-hash address", "address is for a different network"
 *   depositAddress "address" (the wallet's), "signers", "versions"
 *                  -> "address" (pay-to-script-hash), "redeemScript"
 *                  as decodeAddress; then "invalid signer set" (required 0 or above the key
 *                  count, more than 14 keys), "signer key is not hex",
 *                  "signer keys must be compressed"
 *   pegOutData     "address" (the payout address), "versions"
 *                  -> "data": the peg-out payload, 50 digits
 *                  as decodeAddress
 *   parseDoge      "text": a DOGE amount such as 12.5
 *                  -> "koinu"
 *                  "enter an amount like 12.5"
 *   formatDoge     "koinu"
 *                  -> "doge": the shortest DOGE text (12.5, 3, 0.00000001); never fails
 *   planPayment    "fromAddress", "utxos", "rawTxs", "toAddress", "amount", "data", "versions",
 *                  "feePerByte"
 *                  -> "fee", "outputs" (payment, data, change, as built), "totalIn"
 *                  Spent are the "utxos" with at least one confirmation whose "script" is the
 *                  source's output script in lower-case hexadecimal, largest "value" first,
 *                  until they pay the amount and the fee; each is read from its transaction in
 *                  "rawTxs", never from its "value".
 *                  "fromAddress" then "toAddress" as decodeAddress; "amount must be koinu";
 *                  "data is not hex"; then planning's: "the smallest payment is 0.001 DOGE",
 *                  "push too large" (data above 255 bytes), and for each output spent in turn
 *                  "no transaction {txid}", "transaction is not hex",
 *                  "the server sent the wrong transaction for {txid}", "truncated transaction",
 *                  "transaction too large", "transaction {txid} has no output {vout}",
 *                  "output {txid}:{vout} is not yours",
 *                  "the amount and the fee are too large"; after them
 *                  "not enough confirmed DOGE: have {DOGE}, need {DOGE} including the fee" and
 *                  "the fee would be {DOGE} DOGE; refusing to sign"
 *   decodeTx       "hex", "versions"
 *                  -> "inputs" (each "{txid}:{vout}" of the output it spends), "outputs", "txid"
 *                  "transaction is not hex", "truncated transaction", "transaction too large"
 *   buildPayment   "key", "utxos", "rawTxs", "toAddress", "amount", "data", "versions",
 *                  "feePerByte"
 *                  -> "fee", "hex" (the signed transaction), "txid"
 *                  as keyInfo for "key"; then as planPayment from "toAddress" on, the key's
 *                  own address standing for "fromAddress"
 *
 * Before any operation: a NULL request answers "no request", bytes that are not UTF-8 answer
 * "request is not UTF-8", and a request that does not read answers "bad request: " followed by
 * what is wrong. Faults of the text itself end in " at line L column C": a JSON syntax fault,
 * "trailing characters", "missing field `op`", "duplicate field `op`",
 * "unknown variant `{op}`, expected one of `newKey`, ..." (the twelve in the order above),
 * "invalid type: {found}, expected variant identifier" and, for a request that is neither an
 * object nor an array, "invalid type: {found}, expected internally tagged enum Request". Faults
 * of a field's value have no position: "missing field `{name}`", "duplicate field `{name}`",
 * "invalid type: {found}, expected {expected}", "invalid value: integer `{n}`, expected
 * {u8|u32|u64|i64}" and "invalid length {n}, expected ..." for an array form.
 *
 * Running out of memory, or a failing random source while newKey draws a key, ends the process:
 * no partial answer and no key from bad bytes ever leaves the core.
 */
#ifndef WALLET_CORE_H
#define WALLET_CORE_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define WALLET_CORE_API __attribute__((visibility("default")))
#else
#define WALLET_CORE_API
#endif

WALLET_CORE_API char *wallet_core_request(const char *request);
WALLET_CORE_API void wallet_core_free(char *answer);

#ifdef __cplusplus
}
#endif

#endif
