// The kitchen ticket, byte for byte.
#include "escpos_dump.h"
#include "features/pos/printing/kitchen_ticket.h"
#include "support/event_loop.h"
#include "ticket_fixtures.h"

#include <gtest/gtest.h>

using namespace printing;
using namespace testprinting;

namespace {

// Goes from order to searchable dump in one step. The service row follows the two flag arguments,
// so a call that passes neither gives the En Sucursal ticket.
std::string kitchenDump(const SaleOrder& o, bool driveThru = false, bool takeaway = false) {
    return dumpEscPos(buildKitchenTicket(o, driveThru, takeaway));
}

}  // namespace

TEST(KitchenGolden, TakeawayOrderWithOptionsQuantitiesAndNotes) {
    const QByteArray bytes = testsupport::await(generateKitchenOrderTicket(kitchenOrder(), false, true));
    EXPECT_TRUE(matchesGolden(bytes, "kitchen_takeaway_options"));

    const std::string d = dumpEscPos(bytes);
    const std::string rule(34, '-');
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // dump begins with this exact text. Style tags appear where the style changes: an option
    // switches bold off, the next product switches it on, and 12 X Alitas BBQ has no bold tag
    // because bold is still on. The total adds the quantities, 1 + 3 + 12 + 1 + 2 = 19, and a
    // quantity of 1 prints no prefix.
    EXPECT_EQ(d.rfind("<CODETABLE 16>{0A}\n{0A}\n<POS 0><ALIGN C><BOLD><SIZE 2x2><FS.>Orden Cocina # 42{0A}\n"
                      "<POS 0><ALIGN L><SIZE 2x1><FS.>Fecha: 2025-03-01 - Hora: 14:05{0A}\n"
                      "<POS 0><FS.>Origen: POS{0A}\n"
                      "<POS 0><REV><FS.>Servicio: Para Llevar{0A}\n"
                      "<POS 0></BOLD></REV><SIZE 2x2><FS.>Total de Articulos: 19{0A}\n"
                      "<POS 0><SIZE 1x1><FS.>" +
                          rule +
                          "{0A}\n"
                          "<POS 0><BOLD><SIZE 2x2><FS.>Hamburguesa Doble Esp...{0A}\n"
                          "<POS 0></BOLD><FS.>  Queso extra{0A}\n"
                          "<POS 0><FS.>    Cheddar a{F1}ejo mad...{0A}\n"
                          "<POS 0><FS.>  Cebolla caramelizad...{0A}\n"
                          "{0A}\n"
                          "<POS 0><BOLD><FS.>3 X Papas a la france...{0A}\n"
                          "{0A}\n"
                          "<POS 0><FS.>12 X Alitas BBQ{0A}\n"
                          "{0A}\n"
                          "<POS 0><FS.>Combo Familiar{0A}\n"
                          "{0A}\n"
                          "<POS 0><FS.>2 X Refresco{0A}\n"
                          "<POS 0></BOLD><SIZE 1x1><FS.>" +
                          rule +
                          "{0A}\n"
                          "<POS 0><ALIGN C><BOLD><REV><SIZE 2x2><FS.>Auto rojo{0A}\n"
                          "<POS 0><ALIGN L></REV><FS.>Comentarios: Sin cebolla en la doble{0A}\n"
                          "</BOLD><SIZE 1x1><FS.>{0A}\n{0A}\n"
                          "{0A}\n{0A}\n{0A}\n{0A}\n{0A}\n<CUT>",
                      0),
              0u)
        << d;
    EXPECT_FALSE(contains(d, "Salsa secreta"));
    EXPECT_FALSE(contains(d, "$")) << "no prices on a kitchen ticket";
    // Unlike the receipt, which opens with a printer reset, this ticket opens with the code table
    // selection.
    EXPECT_FALSE(contains(d, "<RESET>"));
}

TEST(KitchenGolden, DriveThruOrderWithoutLines) {
    SaleOrder o = kitchenOrder();
    o.products.clear();
    // Notes made only of blanks count as no notes, so the Comentarios row disappears.
    o.notes = "   ";
    o.tableOrCustomerName = std::nullopt;
    o.source = "Kiosko";
    const QByteArray bytes = buildKitchenTicket(o, true, true);
    EXPECT_TRUE(matchesGolden(bytes, "kitchen_drive_thru_no_lines"));
    const std::string d = dumpEscPos(bytes);
    const std::string rule(34, '-');
    EXPECT_TRUE(contains(d, "<POS 0><FS.>Servicio: Ventanilla{0A}\n")) << "no reverse at the drive-thru";
    // Without products the total is 0 and the two rules follow each other directly, with no blank
    // row or style change between them.
    EXPECT_TRUE(contains(d, "Total de Articulos: 0{0A}\n<POS 0><SIZE 1x1><FS.>" + rule + "{0A}\n<POS 0><FS.>" + rule +
                                "{0A}\n<FS.>{0A}\n{0A}\n"));
    EXPECT_FALSE(contains(d, "Comentarios"));
}

TEST(Kitchen, ServiceLineAndReverse) {
    struct Case {
        bool driveThru, takeaway;
        std::string expected;
    };
    // Drive-thru takes precedence over takeaway, and only the takeaway row is reversed. Each
    // expected text starts at the position tag, so a stray reverse tag before the words breaks the
    // match.
    const Case cases[] = {
        {false, true, "<POS 0><REV><FS.>Servicio: Para Llevar{0A}"},
        {true, true, "<POS 0><FS.>Servicio: Ventanilla{0A}"},
        {true, false, "<POS 0><FS.>Servicio: Ventanilla{0A}"},
        {false, false, "<POS 0><FS.>Servicio: En Sucursal{0A}"},
    };
    SaleOrder o = kitchenOrder();
    o.isTakeaway = true;  // the order's own flags are not read
    o.isDriveThru = true;
    for (const Case& c : cases)
        EXPECT_TRUE(contains(kitchenDump(o, c.driveThru, c.takeaway), c.expected)) << c.expected;
}

TEST(Kitchen, LineAndOptionCuts) {
    struct Case {
        std::string name;
        std::int64_t quantity;
        std::string printed;
    };
    // A product row holds 24 characters, quantity prefix included. The prefix for 12 takes 5,
    // which leaves 19 for the name; a name of 20 is cut to 16 plus three dots, again 24 in total.
    // Quantities of 1, 0 and -2 print the bare name.
    const Case cases[] = {
        {std::string(24, 'a'), 1, std::string(24, 'a')},
        {std::string(25, 'a'), 1, std::string(21, 'a') + "..."},
        {std::string(20, 'b'), 3, "3 X " + std::string(20, 'b')},
        {std::string(21, 'b'), 3, "3 X " + std::string(17, 'b') + "..."},
        {std::string(19, 'c'), 12, "12 X " + std::string(19, 'c')},
        {std::string(20, 'c'), 12, "12 X " + std::string(16, 'c') + "..."},
        {"Agua", 0, "Agua"},
        {"Agua", -2, "Agua"},
    };
    for (const Case& c : cases) {
        SaleOrder o = kitchenOrder();
        o.products = {line(c.name, 1, c.quantity, std::nullopt)};
        EXPECT_TRUE(contains(kitchenDump(o), "<FS.>" + c.printed + "{0A}")) << c.printed;
    }

    SaleOrder o = kitchenOrder();
    // The option limits do not count the indent: 22 characters after two spaces and 20 after four,
    // so both rows end at 24. The names of 22 and 20 just fit; those of 23 and 21 lose four
    // characters and gain three dots.
    o.products = {line("Taco", 1, 1,
                       product("t", "Taco", 1,
                               {product("a", std::string(22, 'x'), 0, {product("s", std::string(20, 'z'), 0)}),
                                product("b", std::string(23, 'y'), 0, {product("s", std::string(21, 'w'), 0)})}))};
    const std::string d = kitchenDump(o);
    EXPECT_TRUE(contains(d, "<FS.>  " + std::string(22, 'x') + "{0A}"));
    EXPECT_TRUE(contains(d, "<FS.>    " + std::string(20, 'z') + "{0A}"));
    EXPECT_TRUE(contains(d, "<FS.>  " + std::string(19, 'y') + "...{0A}"));
    EXPECT_TRUE(contains(d, "<FS.>    " + std::string(17, 'w') + "...{0A}"));

    // Up to a width of 3 there is no room for a character and the dots, so the text is cut
    // plainly. From 4 on the dots count towards the width, and a text that fits exactly comes back
    // unchanged.
    EXPECT_EQ(truncateKitchenLine("abcdef", 0), "");
    EXPECT_EQ(truncateKitchenLine("abcdef", 2), "ab");
    EXPECT_EQ(truncateKitchenLine("abcdef", 3), "abc");
    EXPECT_EQ(truncateKitchenLine("abcdef", 4), "a...");
    EXPECT_EQ(truncateKitchenLine("abcdef", 6), "abcdef");
}

TEST(Kitchen, DataCannotSendPrinterCommands) {
    SaleOrder o = kitchenOrder();
    // The notes carry GS V 0, a paper cut, and ESC @, a printer reset. Only the control bytes are
    // dropped; V0 and @ stay in the row as ordinary text.
    o.notes = "sin sal\x1D\x56\x30 y \x1B@ nada";
    const std::string d = kitchenDump(o);
    EXPECT_TRUE(contains(d, "Comentarios: sin salV0 y @ nada{0A}"));
    // The tag is five characters long, so a first occurrence five from the end means one cut with
    // nothing after it.
    EXPECT_EQ(d.find("<CUT>"), d.size() - 5) << "the only cut is the ticket's own";
}
