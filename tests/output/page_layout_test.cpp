// The log page's geometry, header fields, callout slot texts and scale labels.
#include <gtest/gtest.h>

#include "output/page/page_layout.h"
#include "core/regional.h"

#include <set>

using namespace output::page;

namespace {

// Pins the numbers and texts of a log page: the geometry that pageQuantities derives from a paper
// size, then the header fields, logo choice, callout slots and scale labels. The helper here
// builds the input for the geometry tests, with a depth window of 0 to 40 and equal width factors;
// a test then alters single members before the call. The text tests pass literal arguments and
// compare whole strings, so padding blanks, separators and carriage returns are part of what
// callers get.
PageQuantityInput page(float longSide, float shortSide, bool landscape, int columns) {
    PageQuantityInput in;
    in.targetWidth = longSide;
    in.targetHeight = shortSide;
    in.landscape = landscape;
    for (int i = 0; i < columns; ++i) {
        // The column sources differ (3, 4, 5 and so on) while the factors are all 1, so the
        // columns share their strip evenly. With columns at 0 both arrays keep their defaults.
        in.colData[static_cast<size_t>(i)] = 3 + i;
        in.colWidth[static_cast<size_t>(i)] = 1;
    }
    in.depthTop = 0;
    in.depthBottom = 40;
    return in;
}

}  // namespace

// The expected values hang together, which helps when a row must change. A and B are the paper
// sides less 1.2, exchanged in landscape: 8.5 - 1.2 = 7.3 and 11 - 1.2 = 9.8. In each row XM is L
// + 0.35, WC is L - 0.2, Y0 is B - 1.4 and H is Y0 - 0.45, so the upright letter page has 9.8 -
// 1.4 = 8.4 and 8.4 - 0.45 = 7.95.
TEST(PageQuantities, StandardPagesBothWays) {
    const struct {
        float longSide, shortSide;
        bool landscape;
        float A, B, u, L, W3, Y0, H, XM, unit2, unit3, WC, pitch;
    } cases[] = {
        {11, 8.5f, false, 7.3f, 9.8f, 1.1f, 1.9f, 1.8f, 8.4f, 7.95f, 2.25f, 0.9f, 0.6f, 1.7f, 1.63f},
        {11, 8.5f, true, 9.8f, 7.3f, 0.8f, 1.4364f, 2.7879f, 5.9f, 5.45f, 1.7864f, 1.3939f, 0.9293f, 1.2364f, 1.13f},
        {17, 11, false, 9.8f, 15.8f, 1.7f, 2.8273f, 2.3242f, 14.4f, 13.95f, 3.1773f, 1.1621f, 0.7747f, 2.6273f, 2.83f},
        {17, 11, true, 15.8f, 9.8f, 1.0353f, 1.8f, 4.6667f, 8.4f, 7.95f, 2.15f, 2.3333f, 1.5556f, 1.6f, 1.63f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.longSide) + (c.landscape ? " landscape" : " upright"));
        // Two and three columns on the same paper differ in the unit width: W3 is divided among
        // the factors, so 1.8 gives 0.9 for two columns and 0.6 for three.
        const PageQuantities two = pageQuantities(page(c.longSide, c.shortSide, c.landscape, 2));
        const PageQuantities three = pageQuantities(page(c.longSide, c.shortSide, c.landscape, 3));
        EXPECT_NEAR(two.A, c.A, 1e-3);
        EXPECT_NEAR(two.B, c.B, 1e-3);
        EXPECT_NEAR(two.u, c.u, 1e-3);
        EXPECT_NEAR(two.L, c.L, 1e-3);
        EXPECT_NEAR(two.W3, c.W3, 1e-3);
        EXPECT_NEAR(two.Y0, c.Y0, 1e-3);
        EXPECT_NEAR(two.H, c.H, 1e-3);
        EXPECT_NEAR(two.XM, c.XM, 1e-3);
        EXPECT_NEAR(two.unit, c.unit2, 1e-3);
        EXPECT_NEAR(three.unit, c.unit3, 1e-3);
        EXPECT_NEAR(two.WC, c.WC, 1e-3);
        // The pitch follows the height of the plot: (H + 0.2) / 5, for example (7.95 + 0.2) / 5 =
        // 1.63.
        EXPECT_NEAR(two.slotPitch, c.pitch, 1e-3);
        // The main column takes what the secondary columns leave.
        EXPECT_NEAR(three.WM, c.A - c.XM - 3 * c.unit3, 1e-3);
        // Page length per unit of depth, over the helper's window of 40: 7.95 / 40 = 0.19875 on
        // the upright letter page.
        EXPECT_NEAR(two.depthScale, c.H / 40, 1e-4);
    }
    // Three columns of factor 1 on the upright letter page are 0.6 in wide, two are 0.9 in.
    EXPECT_NEAR(pageQuantities(page(11, 8.5f, false, 3)).width[2], 0.6f, 1e-4);
    EXPECT_NEAR(pageQuantities(page(11, 8.5f, false, 2)).width[1], 0.9f, 1e-4);
}

// A bare page has its origin at 0 and drops the secondary columns, even though the input still
// describes three. The part offset moves the plot to the right: L is 4, and the main column ends
// at 4 + A = 8 with or without scales.
TEST(PageQuantities, BarePagesWithAndWithoutScales) {
    PageQuantityInput in = page(17, 11, true, 3);
    in.bare = true;
    in.partOffset = 4;
    in.bareScale = true;
    PageQuantities q = pageQuantities(in);
    EXPECT_EQ(q.originX, 0);
    EXPECT_EQ(q.originY, 0);
    EXPECT_EQ(q.A, 4);
    EXPECT_EQ(q.B, 8);
    EXPECT_EQ(q.L, 4);
    EXPECT_EQ(q.columns, 0);
    EXPECT_FALSE(q.bareWithoutScales);
    // The scales take their room from the plot: XM is 4 + 0.35, which leaves 8 - 4.35 = 3.65 for
    // WM, and H is 8 - 0.45 = 7.55.
    EXPECT_FLOAT_EQ(q.T, 0.25f);
    EXPECT_FLOAT_EQ(q.H, 7.55f);
    EXPECT_FLOAT_EQ(q.XM, 4.35f);
    EXPECT_FLOAT_EQ(q.WM, 3.65f);

    // Only this flag changes, so the differences below come from it alone: with no scales to make
    // room for, the plot fills the whole 4 by 8 area.
    in.bareScale = false;
    q = pageQuantities(in);
    EXPECT_TRUE(q.bareWithoutScales);
    EXPECT_EQ(q.T, 0);
    EXPECT_EQ(q.H, 8);
    EXPECT_EQ(q.XM, 4);
    EXPECT_EQ(q.WM, 4);
}

TEST(PageQuantities, DepthWindowWithoutHeightHasNoScale) {
    PageQuantityInput in = page(11, 8.5f, false, 0);
    // An empty window (12 to 12) and a reversed one (12 to 5) are both invalid. A caller has to
    // ask depthWindowValid before it relies on the depth scale, which is a division by the
    // window's height.
    in.depthTop = in.depthBottom = 12;
    EXPECT_FALSE(pageQuantities(in).depthWindowValid());
    in.depthBottom = 5;
    EXPECT_FALSE(pageQuantities(in).depthWindowValid());
}

TEST(PageHeader, FieldTexts) {
    // Set before the first text is made, because the strings below expect a decimal point and feet
    // next to metres.
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    // The larger size holds up to and including 22 characters. The count is of characters, not
    // bytes: the accented title further down has 24 bytes and would drop to 12 if bytes were
    // counted.
    EXPECT_EQ(titleFontSize(std::string(22, 'T')), 16);
    EXPECT_EQ(titleFontSize(std::string(23, 'T')), 12);
    EXPECT_EQ(titleFontSize("Sondage-\xC3\xA9t\xC3\xA9-2024-B12-X"), 16);  // 22 characters, 24 bytes
    EXPECT_EQ(siteFontSize(std::string(23, 'S')), 8);
    EXPECT_EQ(siteFontSize(std::string(22, 'S')), 10);

    const struct {
        int quality, satellites;
        const char* code;
    } fixes[] = {{1, 2, "G-0D"}, {2, 3, "DG-2D"}, {4, 5, "-3D"}, {0, 9, ""}, {1, 8, "G-3D"}};
    // The satellite count picks the ending: 2 gives 0D, 3 gives 2D, 5 and 8 give 3D. Quality 4 has
    // no prefix but keeps the dash, and quality 0 empties the whole code even with 9 satellites.
    for (const auto& f : fixes) EXPECT_EQ(fixCode(f.quality, f.satellites), f.code) << f.quality;

    // Zero in both units stands for no elevation. Otherwise the last argument chooses what is
    // printed, here 0 for feet, 2 for both and 4 for metres.
    EXPECT_EQ(elevationText(0, 0, false, 2), "Unavailable");
    EXPECT_EQ(elevationText(328.1f, 100, false, 2), "328.1 ft / 100.0 m");
    EXPECT_EQ(elevationText(328.1f, 100, false, 4), "100.0 m");
    EXPECT_EQ(elevationText(328.1f, 100, true, 1), "100.0 m");
    EXPECT_EQ(elevationText(328.1f, 100, false, 0), "328.1 ft");

    ProcessingCodes none;
    HeaderField f = finalDepthField(false, false, 12.3f, 3.75f, none);
    EXPECT_EQ(f.label, "Final depth:");
    EXPECT_EQ(f.value, "12.30 ft");
    ProcessingCodes lifetime;
    lifetime.lifetime = true;
    f = finalDepthField(false, false, 12.3f, 3.75f, lifetime);
    EXPECT_EQ(f.label, "Final depth: / Altered data");
    EXPECT_EQ(f.value, "12.30 ft / LF");
    // Starts as a copy of the lifetime codes, so both are set; the baseline code is printed before
    // the lifetime one.
    ProcessingCodes two = lifetime;
    two.baseline = true;
    EXPECT_EQ(finalDepthField(false, false, 12.3f, 3.75f, two).value, "12.30 ft / B- LF");
    EXPECT_EQ(finalDepthField(false, true, 12.3f, 3.75f, none).value, "3.75 m");
    // A hidden depth scale blanks the depth but keeps the codes.
    EXPECT_EQ(finalDepthField(true, false, 12.3f, 3.75f, two).value, " / B- LF");

    // 45.25 is exact in binary, so this is a true tie and it must round up to 45.3. A plain printf
    // with one decimal commonly rounds such a tie to even and would print 45.2.
    EXPECT_EQ(maxSignalText(45.25f, "%RE", false, false, 17.5f, 5.33f), "45.3 %RE @ 17.50 ft");
    EXPECT_EQ(maxSignalText(45.25f, "%RE", true, false, 17.5f, 5.33f), "45.3 %RE");

    EXPECT_EQ(productTitle("ZANTO", false, false, false), "ZANTO\u00AE By Morvek");
    EXPECT_EQ(productTitle("KILD 2", false, false, false), "KILD 2\u00AE By Morvek");
    EXPECT_EQ(productTitle("ZANTO", true, false, false), "FERNO\u00AE By Morvek");
    EXPECT_EQ(productTitle("ZANTO", true, true, true), "Tintra By Morvek");
    EXPECT_EQ(logoKey("KILD 2", false), "ZANTO");
    EXPECT_EQ(logoKey("DRAVLIN", true), "Tintra");

    // A long operator name is shortened to make room for the device. The blank before the slash is
    // missing in the next case, so the separator cannot be treated as one fixed text.
    EXPECT_EQ(genericOperator("Operator with a long name", false, 0), "Operator with a / ZANTO1000");
    EXPECT_EQ(genericOperator("Kim", true, 0), "Kim/ FERNO1000");
    EXPECT_EQ(genericOperator("Kim", false, 1), "Kim / DV1000");
}

TEST(PageHeader, LogoCascade) {
    std::set<std::string> present;
    // Looks into the set by reference, so each insert below changes what the next call finds. The
    // steps build on each other and cannot be reordered.
    auto exists = [&](const std::string& p) { return present.count(p) > 0; };
    // With no file present the plain JPG path still comes back, so the result is not proof that
    // the file exists.
    EXPECT_EQ(logoPath("ZANTO", false, "/prog", "/data", exists), "/data/images/logo_zanto.jpg");
    present.insert("/data/images/logo_zanto.bmp");
    EXPECT_EQ(logoPath("ZANTO", false, "/prog", "/data", exists), "/data/images/logo_zanto.bmp");
    // The bitmap is present by now but serves only the normal logo; the inverse one falls back to
    // the plain JPG until its own file appears.
    EXPECT_EQ(logoPath("ZANTO", true, "/prog", "/data", exists), "/data/images/logo_zanto.jpg");
    present.insert("/data/images/logo_zanto_inverse.jpg");
    EXPECT_EQ(logoPath("ZANTO", true, "/prog", "/data", exists), "/data/images/logo_zanto_inverse.jpg");
    present.insert("/prog/lib/w32af11");
    // The file in the program folder wins over the inverse JPG, which is present too. With the
    // flag off the same product gets the plain JPG, not the bitmap.
    EXPECT_EQ(logoPath("DRAVLIN", true, "/prog", "/data", exists), "/prog/lib/w32af11");
    EXPECT_EQ(logoPath("DRAVLIN", false, "/prog", "/data", exists), "/data/images/logo_zanto.jpg");
}

TEST(CalloutSlots, Texts) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    auto slot = [](float r0, float r1, const char* caption) {
        SlotTextInput in;
        in.slot = 1;
        in.r0 = r0;
        in.r1 = r1;
        in.caption = caption;
        in.signal = 45.2f;
        in.stdDev = 3.1f;
        in.signalUnit = "%RE";
        return in;
    };
    // The depths choose the form of the text. A true range prints both ends and the deviation,
    // while equal depths print one figure without it. The negative values are markers that print a
    // name instead of a depth, and -444 also drops the signal line. Two zeros leave the caption
    // alone.
    const struct {
        SlotTextInput in;
        const char* text;
    } cases[] = {
        {slot(12.3f, 14.5f, "Sand"), "12.30 - 14.50 ft\r45.2 %RE (s 3.1)\rSand"},
        {slot(-666, -666, "Ref"), "RE\r45.2 %RE\rRef"},
        {slot(-999, -999, ""), "Background\r45.2 %RE\r"},
        {slot(-444, -444, "Fit"), "Basis A\rFit"},
        {slot(0, 0, "Just a caption"), "Just a caption"},
        {slot(7.5f, 7.5f, "Clay"), "7.50 ft\r45.2 %RE\rClay"},
    };
    for (const auto& c : cases) EXPECT_EQ(calloutSlotText(c.in), c.text);

    SlotTextInput hidden = slot(12.3f, 14.5f, "Sand");
    hidden.hideDepthScale = true;
    EXPECT_EQ(calloutSlotText(hidden), "45.2 %RE (s 3.1)\rSand");
    SlotTextInput metric = slot(3, 3, "");
    metric.metric = true;
    metric.colorMode = true;
    // Colour mode drops the signal line, but the separator before the empty caption stays.
    EXPECT_EQ(calloutSlotText(metric), "3.00 m\r");
    SlotTextInput colour = slot(12.3f, 14.5f, "Sand");
    colour.colorMode = true;
    EXPECT_EQ(calloutSlotText(colour), "12.30 - 14.50 ft\rSand");

    // The tau line, left out on a landscape letter page when there is a caption.
    SlotTextInput tau = slot(7.5f, 7.5f, "Clay");
    tau.calloutOn = tau.lifetimeOn = true;
    tau.tau = "tau 12 ns";
    EXPECT_EQ(calloutSlotText(tau), "7.50 ft\r45.2 %RE\rClay\rtau 12 ns");
    tau.landscapeLetter = true;
    EXPECT_EQ(calloutSlotText(tau), "7.50 ft\r45.2 %RE\rClay");
    // The page is still landscape letter, so the tau line returns only because the caption is
    // gone. The empty caption keeps its own line, hence the two carriage returns in a row.
    tau.caption.clear();
    EXPECT_EQ(calloutSlotText(tau), "7.50 ft\r45.2 %RE\r\rtau 12 ns");
    tau.calloutOn = false;
    EXPECT_EQ(calloutSlotText(tau), "7.50 ft\r45.2 %RE\r");
}

TEST(PageLabels, Formats) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    // The second argument sets the precision for the whole axis: 50 keeps one decimal, 130 keeps
    // none. Short figures are padded on the left to four characters so that the labels line up.
    EXPECT_EQ(depthAxisLabel(5, 50), " 5.0");
    EXPECT_EQ(depthAxisLabel(120, 130), " 120");
    EXPECT_EQ(depthAxisLabel(10, 130), "  10");
    EXPECT_EQ(secondaryDepthLabel(3.048, false), "  3.0");
    EXPECT_EQ(secondaryDepthLabel(95.4, true), "   95");
    EXPECT_EQ(mainValueLabel(20, 60), "20.0");
    EXPECT_EQ(mainValueLabel(200, 600), " 200");
    // Large scales switch to a short exponent form without plus sign or leading zero, which again
    // fits four or five characters.
    EXPECT_EQ(mainValueLabel(20000, 60000), "2.0E4");
    EXPECT_EQ(columnLinearLabel(0.5, 1.2), " 0.5");
    EXPECT_EQ(columnLinearLabel(100, 300), " 100");
    EXPECT_EQ(columnLinearLabel(8000, 8000), "8.0E3");
    // Logarithmic labels take no axis end: the value alone decides the decimals, from two at 0.01
    // to none at 100.
    EXPECT_EQ(columnLogLabel(0.01), "0.01");
    EXPECT_EQ(columnLogLabel(0.1), " 0.1");
    EXPECT_EQ(columnLogLabel(100), " 100");
    EXPECT_EQ(columnLogLabel(10000), "1.0E4");

    const SizedLabel small = insetAmplitudeLabel(200, 800);
    EXPECT_EQ(small.text, " 200");
    EXPECT_EQ(small.size, 7);
    const SizedLabel big = insetAmplitudeLabel(20000, 24000);
    EXPECT_EQ(big.text, "2.0E4");
    // The exponent form is one character longer than the padded figure, and it is set one size
    // smaller.
    EXPECT_EQ(big.size, 6);
    EXPECT_EQ(insetDepthLabel(12.5, 60), "12.5");  // a 0 to 50 ft strip keeps one decimal
    EXPECT_EQ(insetDepthLabel(40, 160), "  40");   // 0 to 150 ft: none
}
