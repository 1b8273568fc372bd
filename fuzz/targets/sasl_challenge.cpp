// The SASL challenges a chat server sends, read by the client mechanisms.
#include "FuzzApp.h"
#include "lobby/xmpp/saslauth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray challenge = fuzz::bytes(data, size);
    TNameValues values;
    ParseNameValues(values, challenge);
    values.Value("nonce");
    values.Contains("qop");
    // The server sends the challenge in Base64; feed both forms.
    const auto fixedNonce = [](int n) { return QByteArray(n, 'n'); };
    SASLDigestMD5(challenge.toBase64(), "fuzzer", "secret", "chat.example", fixedNonce);
    SASLDigestMD5(challenge, "fuzzer", "secret", "chat.example", fixedNonce);
    SASLCramMD5(challenge.toBase64(), "fuzzer", "secret");
    SASLCramMD5(challenge, "fuzzer", "secret");
    return 0;
}
