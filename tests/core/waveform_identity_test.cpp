// Every figure the processor gives for a table of varied waveforms, compared
// bit for bit with figures recorded from an earlier build. Any change in the
// order or width of the arithmetic shows up here as a changed hex word.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "waveform_rig.h"

namespace {

using core::cRYN_Waveform;

using wavetest::hex;

// Sixteen digits with leading zeros, so 0x2a becomes 000000000000002a and digests keep one width.
// The cast matches the argument to %llx, as uint64_t need not be unsigned long long on each
// platform.
std::string hex64(std::uint64_t v) {
    char t[20];
    std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(v));
    return t;
}

// FNV-1a over the bits of the samples.
std::uint64_t digest(std::span<const float> w) {
    // An empty span returns this starting value unchanged. The recorded digests depend on it and
    // on the multiplier below, so changing either makes the whole table stale.
    std::uint64_t h = 1469598103934665603ull;
    for (float v : w) {
        std::uint32_t b = 0;
        // Copying the bits instead of converting the value keeps apart samples that compare equal
        // or not at all, such as 0.0 and -0.0, or NaNs with different payloads.
        std::memcpy(&b, &v, sizeof b);
        for (int k = 0; k < 4; ++k) {
            // Bytes are taken by shifting, lowest first, so the result doesn't depend on the byte
            // order of the machine: 1.0f, which is 0x3F800000, goes in as 00, 00, 80, 3F.
            h ^= (b >> (8 * k)) & 0xFFu;
            // The product is meant to wrap modulo 2^64, which is well defined for unsigned
            // arithmetic.
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Holds one processor with its modes, settings and arrays, and turns each waveform sent through it
// into one line of text. Whatever a case sets on a rig stays in force for the later waveforms of
// that case.
struct Rig : wavetest::WaveRig {
    // The fixed number gives every rig the same start, so the generated noise, and with it the
    // recorded figures, can be repeated.
    Rig() : WaveRig(12345u) {}
    // The figures after one Process_Wave, and the bits of the processed waveform.
    std::string run(std::vector<float> w) {
        // The waveform arrives by value, so processing alters only this copy and the digest
        // further down covers the samples as Process_Wave left them.
        std::string r;
        try {
            wave.Process_Wave(w);
        } catch (const std::out_of_range&) {
            // A refusal is recorded, not treated as a failure, and the figures are still appended,
            // so the state left by an abandoned run is compared too. Other exception types escape
            // and fail the test.
            r = "refused ";
        }
        r += figures() + " " + hex64(digest(w));
        return r;
    }
};

// A named scenario: run prepares a new rig and returns one line per waveform, and expected holds
// the recorded lines in the same order. An empty expected marks a case that has not been recorded
// yet.
struct Case {
    const char* name;
    std::function<std::vector<std::string>(Rig&)> run;
    std::vector<std::string> expected;
};

// A few waveforms of one shape family, from weak to strong, with noise.
std::vector<std::string> series(Rig& r, std::int32_t samples = 500, float offset = 0.0f) {
    // The waveforms go through one rig in turn and each make call follows the last, so reordering
    // the factors or inserting one calls for new recorded lines.
    std::vector<std::string> out;
    // The four levels grow at different rates, so the balance between them shifts as well as the
    // strength: f = 7 gives 307, 31, 19, 9, while f = 310 gives 610, 940, 625, 312.
    for (float f : {0.0f, 7.0f, 55.0f, 310.0f})
        out.push_back(r.run(r.make({300.0f + f, 10.0f + 3 * f, 5.0f + 2 * f, 2.0f + f}, samples, offset)));
    return out;
}

const std::vector<Case>& cases() {
    // Built once, on the first call. Each recorded line has sixteen floats as hex bit patterns,
    // two decimal integers and the digest. Words nine to twelve are the channel values and
    // thirteen to sixteen their shares of the largest; 3f800000 is 1.0.
    static const std::vector<Case> table = {
        {"standard", [](Rig& r) { r.re(); return series(r); }, {
             "44b8e6cb c2d9ba3c 44ab4b27 438908ed 41e01563 4b7f170f 432032eb 416ec2f8 4393ebd6 c0df3fd3 412857a7 c1ca8a75 3f800000 3d69eaea 3de48a87 00000000 65410 499 7b55c9b9ed4757ec",
             "44b92427 4429060c 4506d396 43d7b8f1 423060bf 4b7f1c43 4327e354 41a5afec 43941cec 41e9fb12 411e0761 42c03063 3f800000 3dca3516 3d0891bf 3ea6173b 16718414 499 989a9f74583c84dc",
             "45297479 447654f7 456709b7 4438d492 42971ebf 4b7f3a1a 43426738 42577488 44079061 42cfe4c8 42825b99 41df84aa 3f800000 3e444b41 3df62b2b 3d530bf5 4563199 499 3b976e4b24f62906",
             "45f52767 458bf305 46408d36 451a0a92 437be49a 4b7f791d 43f78b6b 43a652b0 44c41f86 441bfd5f 439a37b7 c212e000 3f800000 3ed2aa76 3e5c1d28 00000000 34303 499 ccc5b0d725d40eb9",
         }},
        {"standard, negative offset", [](Rig& r) { r.re(); return series(r, 500, -3.5f); }, {
             "448cb6cb c4bb4ba4 c3ba5364 c2950f83 c0f3bf97 4b7f803a 431cb2eb 4136c2f8 43612478 c243e7fb c1fbd42d c35b37b5 3f800000 3ec427ab 3ed85100 00000000 65511 499 1165c9364e97ead1",
             "448cf427 c43259f1 43cf1cba 42a5b095 41077870 4b7f521c 43246354 4189afec 436186a5 c14c09d6 c2007e27 c2c39c67 3f800000 3e86aeca 3e500486 00000000 50687 499 afb0d7bba78c8a43",
             "45135c79 c3ca1614 44f4336d 43c35c57 421fbad9 4b7f7129 433ee738 42497488 43ebc728 4277c98f 41b96e62 c325f5d2 3f800000 3eb70939 3e97e69d 00000000 54527 499 17044d98c4e3a1cc",
             "45ea1b67 45410e08 46255136 450440f8 435843f1 4b7f8d27 43f5cb6b 43a492b0 44bb491f 44117d5f 438537b7 c3669e6a 3f800000 3ef0a34d 3e9332c3 00000000 40191 499 6bff625634987bf8",
         }},
        {"standard, valley window",
         [](Rig& r) {
             r.re();
             // The digests equal those of "standard", so the window changes the figures but not
             // the processed samples. The integer before the digest falls from 499 to 20.
             r.wave.SumValley(20);
             return series(r);
         },
         {
             "409add2c 420d18fd 422074a2 41005d4f 3f51e7cd 4aeb21fe 4159aa65 4159aa65 3f77c847 3fe6d137 c02b635c 40fdbef5 3eaff9f5 3ed84c1e 00000000 3f800000 16711788 20 7b55c9b9ed4757ec",
             "c28c4cc0 42f29a2a 424c9ad4 4123af10 3f85d494 477ff900 415a52bd 415a52bd c1607acd 41080568 40ffccb8 40f87c33 00000000 3f800000 3f7a3b9f 3f77a2c3 16251391 20 989a9f74583c84dc",
             "420e7fb1 41f96f68 42859bb2 4155c5eb 3faec8bc 4b7f36be 416c2752 4153872b 40e3ff82 bfa8bf5d 409dd345 4027d1cb 3f800000 00000000 3f3d82e6 3eeef3f0 10616576 20 3b976e4b24f62906",
             "c2277368 4109a02b c2050b5d c0d4defa bf2e0bec 49affa68 41dbe9e2 41dbe9e2 c105f5ed 4112f95f 4032c083 c1242310 3dc6a57c 3f800000 3f2bd548 00000000 44031 20 ccc5b0d725d40eb9",
         }},
        {"standard, channels left out",
         [](Rig& r) {
             r.re();
             // With the first channel ignored, word one is 0.01 (3c23d70a) and word nine is 0.
             r.wave.Ignore1st(true);
             // The index counts from 0, so 2 is the third channel: word eleven becomes 0, while
             // words ten and twelve stay as in "standard".
             r.wave.ChannelIgnore(2, true);
             return series(r);
         },
         {
             "3c23d70a c3217882 c32175f3 c2012d35 c053386c 4b7cff87 432032eb 416ec2f8 00000000 c0df3fd3 00000000 c1ca8a75 3f800000 3f3974d8 3f800000 00000000 65465 499 7b55c9b9ed4757ec",
             "3c23d70a 441cad79 441cae1d 42faaf28 414cf76b 46cffe00 4327e354 41a5afec 00000000 41e9fb12 00000000 42c03063 00000000 3e9bd571 00000000 3f800000 16711758 499 989a9f74583c84dc",
             "3c23d70a 4424dbb8 4424dc5c 4303e2f9 4157ab14 477f3300 43426738 42577488 00000000 42cfe4c8 00000000 41df84aa 00000000 3f800000 00000000 3e899eb9 4522239 499 3b976e4b24f62906",
             "3c23d70a 45378337 45378360 4412cf5f 427011ad 496ff070 43f78b6b 43a652b0 00000000 441bfd5f 00000000 c212e000 3d63a522 3f800000 3d63a522 00000000 3839 499 ccc5b0d725d40eb9",
         }},
        {"standard, baseline waveform shorter than the waveform",
         [](Rig& r) {
             r.re();
             r.modes.gBaselineOn = true;
             // Samples 300 to 499 of each waveform have no baseline partner. These calls draw from
             // the rig's noise before series does, so moving them after it would change the input.
             for (int i = 0; i < 300; ++i) r.arrays.gBaselineWave.push_back(0.25f + r.noise());
             return series(r);
         },
         {
             "44c9802e c2b3a6e9 44be45bf 439837cc 41f8e952 4b7f1b18 43225fb1 41cad7a8 43a13358 408af765 c20489f5 412d3aac 3f800000 3dd7e1c6 00000000 3dfd3b89 16711897 499 98cd41bcfaabb375",
             "44e6b34f 4400f78c 4513978a 43ec25ab 424113d4 4b7f2e13 43267cb9 41db9e1b 43b88f73 42657c2b 41f91db3 416a9aed 3f800000 3e1f2836 3dacc59f 3d22b546 4295423 499 6de2b4b2bc7fe85a",
             "45291bb0 445ef8db 4560d9e7 4433e186 429312c9 4b7f4c11 43377e9e 426ce474 4407495a 43044fc8 4268140b c13f41bd 3f800000 3e858b8f 3e018c11 00000000 31999 499 89c08c9b34d9c057",
             "45f4bacb 459134bf 4642f7c5 451bf96b 437f0dca 4b7f731b 43fa2e1f 43ace937 44c3c8a3 441b67fa 4394142c 41389568 3f800000 3ecb3425 3e419f69 3bf15aea 358911 499 c217d321ea48995b",
         }},
        {"standard, no RE", [](Rig& r) { return series(r, 500); }, {
             "c140b2ff 44ba2a46 44b8a8e0 4393ba4d 00000000 447fc000 43244810 43244810 c01a28cc 00000000 00000000 4394ee9f 00000000 3c036e04 3c036e04 3f800000 16712194 499 985db3068a010cdc",
             "c0f90e56 44cae439 44c9eb2b 43a188ef 00000000 443fc000 4323dfb8 4323dfb8 bfc73eab 00000000 00000000 43a2502e 00000000 3b9c5fd9 3b9c5fd9 3f800000 16711937 499 f1cb58a5e5f1abbb",
             "3e34f0d8 456fd0cc 456fd3a0 443fdc80 00000000 437f0000 43411687 43411687 3d10c0ad 00000000 00000000 443fda3d 384126e4 00000000 00000000 3f800000 16711680 499 a8eb407915e1ae08",
             "414bd567 46450375 4645366a 451dc522 00000000 437f0000 43fd279e 43fd279e 4023111f 00000000 00000000 451d9c5e 3a846e58 00000000 00000000 3f800000 16711680 499 ecf00db03c3bb709",
         }},
        {"standard, huge and overflowing samples",
         [](Rig& r) {
             r.re();
             std::vector<std::string> out;
             // Thirty samples of 1e30 still add up within float range. At 3e37 the sum would be
             // near 9e38, past the float limit of about 3.4e38, and at 3.3e38 two samples are
             // enough. The recorded lines then hold infinity (7f800000) and a NaN share
             // (ffc00000), with colour 0.
             for (float big : {1e30f, 3e37f, 3.3e38f}) {
                 std::vector<float> w = r.make({300, 20, 10, 5}, 500);
                 for (int i = 100; i < 130; ++i) w[static_cast<size_t>(i)] = big;
                 out.push_back(r.run(w));
             }
             return out;
         },
         {
             "7149f2ca 73b70406 73bd539c 72977617 70f7ac90 491ff000 7149f2ca 7149f2ca 70218f08 7292699f 415857a8 c1ca8a75 3d0d3dcc 3f800000 0f07d199 00000000 255 499 a9782498971bafac",
             "7db48e52 7f800000 7f800000 7f800000 00000000 00000000 7db48e52 7db48e52 7c9071db 7f800000 40bc0ec0 42c03063 00000000 ffc00000 00000000 00000000 0 499 4b5bda4d750e62a7",
             "7f7843b0 7f800000 7f800000 7f800000 00000000 00000000 7f7843b0 7f7843b0 7e469c8d 7f800000 4152dcc8 41df84aa 00000000 ffc00000 00000000 00000000 0 499 1ef0cdd1f65991ca",
         }},
        {"standard, samples that are not numbers",
         [](Rig& r) {
             r.re();
             std::vector<std::string> out;
             const float nan = std::numeric_limits<float>::quiet_NaN();
             const float inf = std::numeric_limits<float>::infinity();
             for (int k = 0; k < 4; ++k) {
                 std::vector<float> w = r.make({300, 20, 10, 5}, 500);
                 // The NaN moves through samples 5, 66, 127 and 188, and the infinity through 70,
                 // 110, 150 and 190, negative for even k. The recorded lines contain neither
                 // infinity nor NaN, unlike the overflow case above.
                 w[static_cast<size_t>(5 + 61 * k)] = nan;
                 w[static_cast<size_t>(70 + 40 * k)] = k % 2 ? inf : -inf;
                 // The last round damages the very first sample as well.
                 w[0] = k == 3 ? nan : w[0];
                 out.push_back(r.run(w));
             }
             return out;
         },
         {
             "44c1477b c289ba3b 44b8abd7 4393bcad 41f19582 4b7f1a10 432032eb 4181617c 439a9f96 bffcff4d 415857a8 c1ca8a75 3f800000 3d8ee13d 3dedbfb4 00000000 65433 499 2985de9a62f76cd2",
             "44ac82d1 4419b109 44f95b56 43c77c44 42231a30 4b7f1545 43243687 4188e320 438a0241 41a7dafb 40bc0ec0 42c03063 3f800000 3d9bae99 3cae6b4c 3eb2403b 16715832 499 8d5f63a223e6971f",
             "44cfa8fa 43421d70 44e7eca8 43b98a20 4217b330 4b7f0318 43258738 4156288d 43a620c8 c012ec6c 4152dcc8 41df84aa 3f800000 00000000 3d3d7589 3db9170f 16745216 499 7ccc99e738de9ae9",
             "44d2d6b2 c30cb4cd 44c14018 439a99ad 41fcce9d 4b7f260d 431ae220 418c2cda 43a8abc2 410f573f bec339ea c212e000 3f800000 3dfa163a 3dc6f305 00000000 52223 499 5bf2f5250c7174a7",
         }},
        {"dravlin", [](Rig& r) { r.dravlin(); return series(r); }, {
             "44a3a26d 440ec60d 44eb0574 43bf38ef 42c62ae9 4b7f0f46 43243687 4171c63f 43861cea 4173f62d 40381d80 42c03063 3f800000 3d68d77b 3c2fb921 3eb76dcf 16713768 499 0e5abc2db26d24e6",
             "44d6e744 4384a9ee 44f811c0 43c9a92c 420c34e7 4b7f0916 43293405 41776bba 43af20c9 40fe4c88 41896e63 41df84aa 3f800000 3cb9dd92 3d48e52b 3da35e39 16751945 499 b7c037ae940c6ad9",
             "45298dfa 4423581b 45526401 4429ea4b 425acd9a 4b7f4d15 4337c220 4281cac0 44093f12 42e3eaea 4255bdb7 c212e000 3f800000 3e83b76d 3e1d9e4a 00000000 39423 499 c623edb5cd35c7b4",
             "45f0e1be 4591d888 46415d23 451b177b 430983cb 4b7f771d 43f597a4 43a652b0 44c181bd 441c5912 439eef40 c11d8f9c 3f800000 3ed0c503 3e576804 00000000 34047 499 0e0571f3665636c3",
         }},
        {"dravlin, red limit and floor of 1",
         [](Rig& r) {
             r.dravlin();
             // The offset of -0.2 differs from the "dravlin" case too, so a difference between the
             // two cases can't be put down to one option alone.
             r.wave.DVredlimit(true);
             r.settings.setChecked("WaveMath", "chkDVnomin", true);
             return series(r, 500, -0.2f);
         },
         {
             "44a11c0f 432254d8 44b566aa 43945381 41e4d837 4b7f0d13 43240354 416e930c 438417d2 414d8fc3 3ef41f80 41992293 3f800000 3d473129 3aec8f03 3d9463d8 16713387 499 019e76f6aba9139c",
             "44d460d8 4317ec30 44e75e5e 43bc4cde 41a2782f 4b7f070f 432900d2 41743887 43ad1ba6 40b17fb9 416c765f 4120f0c6 3f800000 3c833f2b 3d2ed87e 3cee0195 11468640 499 8a65e395e33d036b",
             "45284ac5 4425e209 4551c347 442969b6 425fdef1 4b7f491a 43378eed 4281645a 44083c81 42df1e1a 424c2419 c1ef19f8 3f800000 3e7bf88b 3e1027b1 00000000 37631 499 71c1780d7145ee7f",
             "45f0402d 45920dee 4641270e 451aec37 430a12c0 4b7f7626 43f57e0a 43a63916 44c1007c 441bbf78 439dbc09 c06d98ed 3f800000 3ecf5187 3e532cdf 00000000 33535 499 164fdbd5a1cd87e2",
         }},
        {"dravlin, no correction",
         [](Rig& r) {
             r.dravlin();
             // Compared with "dravlin", only words one, three and five change. The third is the
             // sum of the first two, so it moves with the first; channels, shares, colour and
             // digest stay the same.
             r.settings.setChecked("WaveMath", "chkDVnoCorrect", true);
             return series(r);
         },
         {
             "44a7a424 440ec60d 44ef072a 43bf38ef 42c16e6b 4b7f0f46 43243687 4171c63f 43861cea 4173f62d 40381d80 42c03063 3f800000 3d68d77b 3c2fb921 3eb76dcf 16713768 499 0e5abc2db26d24e6",
             "44dae8fb 4384a9ee 44fc1376 43c9a92c 4209a3f5 4b7f0916 43293405 41776bba 43af20c9 40fe4c88 41896e63 41df84aa 3f800000 3cb9dd92 3d48e52b 3da35e39 16751945 499 b7c037ae940c6ad9",
             "452b8ed6 4423581b 455464dd 4429ea4b 42583f81 4b7f4d15 4337c220 4281cac0 44093f12 42e3eaea 4255bdb7 c212e000 3f800000 3e83b76d 3e1d9e4a 00000000 39423 499 c623edb5cd35c7b4",
             "45f1e22c 4591d888 4641dd5a 451b177b 4308f202 4b7f771d 43f597a4 43a652b0 44c181bd 441c5912 439eef40 c11d8f9c 3f800000 3ed0c503 3e576804 00000000 34047 499 0e0571f3665636c3",
         }},
        {"oxygen",
         [](Rig& r) {
             // Set before re(), so both the setup and the processing run with the flag on.
             r.modes.gO2Mode = true;
             r.re();
             return series(r, 500, 1.5f);
         },
         {
             "44cbd6cb 43f35173 45045594 43d3bc20 c0c90e56 4b7f0f2e 4321b2eb 4183617c 43a3123c 4130601a 41e42bd7 4267212d 3f800000 3d0a7160 3db31962 3e356bd8 16743985 499 0c175882f7552f44",
             "44cc1427 449ef308 45358398 44113613 3fd69e1b 4b7f2b75 43296354 41b1afec 43a34353 423cfd88 41df03b0 433331cf 3f800000 3e142ba9 3daed886 3f0c7d94 16721987 499 4e7e9b9d9b107ec6",
             "4532ec79 44c59a7c 458adcdc 445e2e2c 4163d567 4b7f4139 4343e738 425d7488 440f2394 42f3e4ca 42a65b99 42de145f 3f800000 3e5a1936 3e14c35b 3e46976d 15249151 499 16f091e59b155f42",
             "45f9e367 459e8f05 464c3936 452360f8 411b7f63 4b7f7521 43f84b6b 43a712b0 44c7e91f 44207d5f 43a337b7 42398668 3f800000 3ecd84c9 3e510311 3ced9404 1213183 499 78b0fa865160ff36",
         }},
        {"integrator values",
         [](Rig& r) {
             // Here the samples are themselves the channel values, as from an integrator, and no
             // cutoffs are given.
             r.wave.HD(true);
             r.wave.Process_Cutoffs({});
             std::vector<std::string> out;
             // Channels 1, 2, 3, 4 divided by the peak 4 give shares 0.25, 0.5, 0.75, 1. The
             // colour takes red, green and blue from channels two to four: 128 + 191 x 256 + 255 x
             // 65536 = 16760704.
             out.push_back(r.run({1.0f, 2.0f, 3.0f, 4.0f}));
             // A negative minimum is subtracted before dividing: (0.5 + 2) / 32 = 0.078125, -2
             // becomes 0 and 30 becomes 1. The positive minimum of the previous waveform was not
             // subtracted.
             out.push_back(r.run({0.5f, -2.0f, 30.0f, 0.004f}));
             // Samples from the fourth on are added into channel four: 0 + 7 + 8 = 15, although
             // the peak figure stays 8.
             out.push_back(r.run({0.00001f, 0.0f, 0.0f, 0.0f, 7.0f, 8.0f}));
             return out;
         },
         {
             "3f800000 41100000 41200000 41200000 00000000 4a5e7bfc 40800000 40800000 3f800000 40000000 40400000 40800000 3e800000 3f000000 3f400000 3f800000 16760704 3 c1d70e624c27113a",
             "3f000000 41e00831 41e40831 41e40831 00000000 4a09f7fc 41f00000 41f00000 3f000000 c0000000 41f00000 3b83126f 3da00000 00000000 3f800000 3d804189 1113856 3 be3d21b1d946cd72",
             "3727c5ac 41700000 4170000a 4170000a 00000000 437f0000 41000000 41000000 3727c5ac 00000000 00000000 41700000 3532f4fc 00000000 00000000 3f800000 16711680 5 9c1a273f95d78e11",
         }},
        {"short waveforms",
         [](Rig& r) {
             std::vector<std::string> out;
             // One or two samples yield the same sixteen words, 0.01, 0.01, 0.02 and then zeros;
             // just the last index and the digest differ. From three samples on, real values
             // appear.
             out.push_back(r.run({5.0f}));
             out.push_back(r.run({5.0f, 6.0f}));
             out.push_back(r.run({5.0f, 6.0f, 7.0f}));
             out.push_back(r.run({-5.0f, 6.0f, 7.0f, 1.0f, 2.0f}));
             r.modes.gO2Mode = true;
             out.push_back(r.run({5.0f}));
             // Differs from the same samples without the oxygen flag in word five only, which is
             // 5.0 instead of 0.
             out.push_back(r.run({5.0f, 6.0f, 7.0f}));
             r.modes.gO2Mode = false;
             r.re();
             // The digest differs from that of the same three samples above, so what happened to
             // the samples before the refusal is pinned as well.
             out.push_back(r.run({5.0f, 6.0f, 7.0f}));  // boundaries beyond it: refused
             // Runs on the rig that has just refused a waveform and must complete normally, so a
             // refusal may not leave the processor unusable.
             out.push_back(r.run(r.make({100, 10, 10, 10}, 250)));
             return out;
         },
         {
             "3c23d70a 3c23d70a 3ca3d70a 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 0 0 315446a086a23133",
             "3c23d70a 3c23d70a 3ca3d70a 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 0 1 47fe0d7eaf8e51e3",
             "40a00000 3c23d70a 40a051ec 3f800000 00000000 4b7f0000 40a00000 00000000 3f800000 00000000 00000000 00000000 3f800000 00000000 00000000 00000000 0 2 36889df23e662cb3",
             "c0a00000 41500000 41000000 3fccccce 00000000 46cbfe00 40e00000 40e00000 bf800000 00000000 00000000 40266667 00000000 3e8e38e4 3e8e38e4 3f800000 16729927 4 c08324b36c4d70f3",
             "3c23d70a 3c23d70a 3ca3d70a 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 0 0 315446a086a23133",
             "40a00000 3c23d70a 40a051ec 3f800000 40a00000 4b7f0000 40a00000 00000000 3f800000 00000000 00000000 00000000 3f800000 00000000 00000000 00000000 0 2 36889df23e662cb3",
             "refused 4554e868 44b9b810 4598e238 44749d27 42c80000 4b7f5216 4358c810 42db5127 442a5387 433f7380 42c429ff 40f3c01b 3f800000 3e8fe016 3e136ac4 3c372d9c 689151 499 8846f54d0f0e4c13",
             "43ef9b28 41ee84e2 43fe8376 42cb9c5e 412679ac 4b7f2925 425ccbac 4181617c 42bfaf53 bffcff4d 41942bd3 c1294f61 3f800000 3da59947 3e8c038c 00000000 65355 249 5e347b0e425da6ed",
         }},
    };
    return table;
}

// Compares text, so a change in the lowest bit of one float fails. To record a new case, leave its
// expected list empty, run the test and paste the printed lines into the table.
TEST(WaveformIdentity, EveryFigureMatchesTheRecordedBits) {
    for (const Case& c : cases()) {
        // A new rig per case keeps modes, baseline samples and noise position from leaking into
        // the next, so cases can be added or reordered freely.
        Rig rig;
        const std::vector<std::string> got = c.run(rig);
        if (c.expected.empty()) {
            std::printf("CASE %s\n", c.name);
            // Printed with the quotes, comma and indentation of the table.
            for (const auto& g : got) std::printf("            \"%s\",\n", g.c_str());
            // An unrecorded case fails rather than passing unnoticed, and the continue lets the
            // remaining cases still run.
            ADD_FAILURE() << "no recorded figures for " << c.name;
            continue;
        }
        // Must stop the test, since the loop below indexes expected by the size of got. A mismatch
        // here also skips the cases that follow, while a differing line below does not.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.expected[i]) << c.name << ", waveform " << i;
    }
}

}  // namespace
