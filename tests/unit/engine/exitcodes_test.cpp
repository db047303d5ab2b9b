#include "engine/commands/exitcodes.h"

#include <gtest/gtest.h>

using namespace pgpengine;

namespace {

StatusLog recorded(const std::string& text) {
    StatusLog log;
    log.addText(text);
    return log;
}

// Status lines as gpg 2.2.40 wrote them in the situations named.
const char kGoodSignedDecrypt[] = R"([GNUPG:] ENC_TO D311EECBA0E580E2 1 0
[GNUPG:] DECRYPTION_KEY 9EA98479C8AF19146E7BB485D311EECBA0E580E2 C0708EB9912639306CC24AD44CAC0817F0D3F45D u
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_INFO 2 9 0
[GNUPG:] PLAINTEXT 62 1797745930 f.txt
[GNUPG:] NEWSIG
[GNUPG:] GOODSIG 4CAC0817F0D3F45D Alice <a@x>
[GNUPG:] VALIDSIG C0708EB9912639306CC24AD44CAC0817F0D3F45D 2026-12-20 1797745930 0 4 0 1 10 00 C0708EB9912639306CC24AD44CAC0817F0D3F45D
[GNUPG:] DECRYPTION_OKAY
[GNUPG:] GOODMDC
[GNUPG:] END_DECRYPTION
)";

const char kUnsignedDecrypt[] = R"([GNUPG:] ENC_TO D311EECBA0E580E2 1 0
[GNUPG:] DECRYPTION_KEY 9EA98479C8AF19146E7BB485D311EECBA0E580E2 C0708EB9912639306CC24AD44CAC0817F0D3F45D u
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_INFO 2 9 0
[GNUPG:] PLAINTEXT 62 1797745930 f.txt
[GNUPG:] DECRYPTION_OKAY
[GNUPG:] GOODMDC
[GNUPG:] END_DECRYPTION
)";

const char kBadPassphrase[] = R"([GNUPG:] ENC_TO D311EECBA0E580E2 1 0
[GNUPG:] KEY_CONSIDERED C0708EB9912639306CC24AD44CAC0817F0D3F45D 0
[GNUPG:] ERROR pkdecrypt_failed 67108875
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_FAILED
[GNUPG:] END_DECRYPTION
)";

const char kNoSecretKey[] = R"([GNUPG:] ENC_TO 1111222233334444 1 0
[GNUPG:] NO_SECKEY 1111222233334444
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_FAILED
[GNUPG:] END_DECRYPTION
)";

const char kWrongConventional[] = R"([GNUPG:] NEED_PASSPHRASE_SYM 9 3 2
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_FAILED
[GNUPG:] END_DECRYPTION
)";

const char kDamaged[] = R"([GNUPG:] ENC_TO D311EECBA0E580E2 1 0
[GNUPG:] DECRYPTION_KEY 9EA98479C8AF19146E7BB485D311EECBA0E580E2 C0708EB9912639306CC24AD44CAC0817F0D3F45D u
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_INFO 2 9 0
[GNUPG:] DECRYPTION_FAILED
[GNUPG:] END_DECRYPTION
)";

const char kBadSignature[] = R"([GNUPG:] PLAINTEXT 62 1797745930 f.txt
[GNUPG:] NEWSIG
[GNUPG:] BADSIG 4CAC0817F0D3F45D Alice <a@x>
)";

const char kUnknownSigner[] = R"([GNUPG:] NEWSIG
[GNUPG:] ERRSIG 4CAC0817F0D3F45D 1 10 00 1797745930 9 -
[GNUPG:] NO_PUBKEY 4CAC0817F0D3F45D
)";

const char kNotPgp[] = "[GNUPG:] NODATA 1\n[GNUPG:] NODATA 2\n";

// The disk filled while gpg wrote the plaintext ("error writing to ...: No
// space left on device"): the lines of a good decryption, and exit 2.
const char kFullDiskDecrypt[] = R"([GNUPG:] ENC_TO 09AB9B25617C5B0E 1 0
[GNUPG:] DECRYPTION_KEY 8FC3D8734989D32A280C819C09AB9B25617C5B0E 738D4FBEE2BD5B45433529DCBE54E101C879164D u
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_INFO 2 9 0
[GNUPG:] PLAINTEXT 62 1798937504 big.txt
[GNUPG:] PLAINTEXT_LENGTH 270177
[GNUPG:] DECRYPTION_OKAY
[GNUPG:] GOODMDC
[GNUPG:] END_DECRYPTION
)";

// A signed message on a full disk: gpg stops before the signature.
const char kFullDiskSigned[] = R"([GNUPG:] PLAINTEXT 62 1798937504 big.txt
[GNUPG:] PLAINTEXT_LENGTH 270177
)";

// An armoured message cut off after its session key: the key was there.
const char kCutAfterSessionKey[] = R"([GNUPG:] ENC_TO 09AB9B25617C5B0E 1 0
[GNUPG:] KEY_CONSIDERED 738D4FBEE2BD5B45433529DCBE54E101C879164D 0
[GNUPG:] DECRYPTION_KEY 8FC3D8734989D32A280C819C09AB9B25617C5B0E 738D4FBEE2BD5B45433529DCBE54E101C879164D u
[GNUPG:] NODATA 1
[GNUPG:] NODATA 3
)";

// gpg killed while it looked for the secret key.
const char kKilledAtKey[] = R"([GNUPG:] ENC_TO 09AB9B25617C5B0E 1 0
[GNUPG:] KEY_CONSIDERED 738D4FBEE2BD5B45433529DCBE54E101C879164D 0
)";

struct DecryptCase {
    const char* name;
    const char* status;
    int gpgExit;
    int interactive;
    int batch;
};

class DecryptExit : public ::testing::TestWithParam<DecryptCase> {};

TEST_P(DecryptExit, FollowsStatusLinesNotGpgExit) {
    const DecryptCase& c = GetParam();
    StatusLog log = recorded(c.status);
    EXPECT_EQ(decryptExitCode(log, c.gpgExit, false), c.interactive) << c.name;
    EXPECT_EQ(decryptExitCode(log, c.gpgExit, true), c.batch) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, DecryptExit,
    ::testing::Values(DecryptCase{"good", kGoodSignedDecrypt, 0, 0, 0},
                      DecryptCase{"unsigned", kUnsignedDecrypt, 0, 0, 1},
                      DecryptCase{"bad pass phrase", kBadPassphrase, 2, 31, 31},
                      DecryptCase{"no secret key", kNoSecretKey, 2, 31, 31},
                      DecryptCase{"wrong conventional", kWrongConventional, 2, 32, 32},
                      DecryptCase{"damaged", kDamaged, 2, 3, 3},
                      DecryptCase{"bad signature", kBadSignature, 1, 0, 1},
                      DecryptCase{"unknown signer", kUnknownSigner, 2, 0, 1},
                      DecryptCase{"not PGP", kNotPgp, 2, 3, 3},
                      DecryptCase{"full disk", kFullDiskDecrypt, 2, 3, 3},
                      DecryptCase{"full disk, signed", kFullDiskSigned, 2, 3, 3},
                      DecryptCase{"cut off after the session key", kCutAfterSessionKey, 2, 3, 3},
                      DecryptCase{"gpg killed", kKilledAtKey, 128 + 9, 3, 3},
                      DecryptCase{"gpg killed after the plaintext", kUnsignedDecrypt, 128 + 15, 3,
                                  3}));

TEST(ExitCodes, DetachedSignatureChecks) {
    EXPECT_EQ(verifyExitCode(recorded(kBadSignature), 1, false), kExitOk);
    EXPECT_EQ(verifyExitCode(recorded(kBadSignature), 1, true), kExitInvalidFile);
    EXPECT_EQ(verifyExitCode(recorded("[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 1 A\n"), 0, true),
              kExitOk);
    EXPECT_EQ(verifyExitCode(recorded(kNotPgp), 2, false), kExitSignatureCheck);
}

TEST(ExitCodes, EncryptionAndSigning) {
    EXPECT_EQ(encryptExitCode(recorded("[GNUPG:] END_ENCRYPTION\n"), 0, false), kExitOk);
    EXPECT_EQ(encryptExitCode(recorded("[GNUPG:] INV_RECP 0 bob\n[GNUPG:] FAILURE encrypt 53\n"), 2,
                              false),
              kExitPublicKeyEncryption);
    StatusLog badSign = recorded("[GNUPG:] BEGIN_SIGNING H10\n"
                                 "[GNUPG:] FAILURE sign 67108875\n");
    EXPECT_TRUE(badSign.badPassphrase());
    EXPECT_EQ(encryptExitCode(badSign, 2, true), kExitSigning);
    EXPECT_EQ(signExitCode(badSign, 2), kExitSigning);
    EXPECT_EQ(signExitCode(recorded("[GNUPG:] SIG_CREATED S 1 10 00 1 F\n"), 0), kExitOk);
    // Sign and encrypt at once: GnuPG names one step for both halves, and
    // the error code says the secret key was not unlocked (no pass phrase,
    // none typed); anything else is the encryption's.
    for (const char* code : {"67109041", "67108963"})
        EXPECT_EQ(encryptExitCode(recorded("[GNUPG:] BEGIN_SIGNING H10\n[GNUPG:] FAILURE "
                                           "sign-encrypt " +
                                           std::string(code) + "\n"),
                                  2, true),
                  kExitSigning)
            << code;
    EXPECT_EQ(encryptExitCode(recorded("[GNUPG:] FAILURE sign-encrypt 67108949\n"), 2, true),
              kExitPublicKeyEncryption);
}

TEST(StatusLines, ParsingAndEscapes) {
    StatusLine l;
    ASSERT_TRUE(parseStatusLine("[GNUPG:] GOODSIG 4CAC0817F0D3F45D Alice Smith <a@x>\n", l));
    EXPECT_EQ(l.keyword, "GOODSIG");
    EXPECT_EQ(l.args.size(), 4u);
    EXPECT_EQ(l.rest, "4CAC0817F0D3F45D Alice Smith <a@x>");
    EXPECT_FALSE(parseStatusLine("gpg: Good signature", l));
    EXPECT_EQ(percentDecode("my%20file%25.txt"), "my file%.txt");
    EXPECT_EQ(percentDecode("100%"), "100%");
}

} // namespace
