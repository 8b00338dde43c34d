// One row per host service request: what is sent and how the reply is
// read. The layouts' notation is in qvx_service_table.h.
#include "commkit/qvx/qvx_service_table.h"

namespace qvx {
namespace {

// One short alias per Form value, so that rows written in braces fit on one line. The alias S here
// names Form::kSend and has nothing to do with any S() defined in other files.
constexpr Form R = Form::kReply, A = Form::kAck, A4 = Form::kAck4, S = Form::kSend, T = Form::kText,
               TP = Form::kTextPoll, DATA = Form::kData, AW = Form::kAwait, AWD = Form::kAwaitData, C = Form::kCancel,
               CT = Form::kCancelText, RD = Form::kRead, FR = Form::kFree, RP = Form::kReplyPoll, BG = Form::kBegin,
               AP = Form::kAppendAck, MORE = Form::kMore, AR = Form::kAckReply,
               MOREPOLL = Form::kMorePoll;
// Rows whose class is SEL have no fixed class number; the header defines kNoticeClass as the
// marker for that case. qvx_service_hand's QvxSelSetClass stores the chosen class in
// s->noticeClass and resets the class version to 0, which the ?vN layout fields and mode-1
// requests depend on.
constexpr int16_t SEL = kNoticeClass;

// The shapes most rows share.
constexpr ServiceRow Free(uint16_t ordinal, const char* name, uint16_t of) {
  // A free row carries no class, function, request or layout; `of` goes into `frees`, the ordinal
  // of the row whose record it releases. For example, Free(242, "QvxC1F32Free", 241) frees sign-on
  // records read with row 241's kSignOn layout.
  return {ordinal, name, FR, 0, 0, 0, 0, nullptr, nullptr, of};
}
// A free of a layout no request row reads alone.
constexpr ServiceRow FreeOf(uint16_t ordinal, const char* name, const char* layout) {
  // `frees` stays 0 and the layout itself describes the record. Row 345 passes kC3List, which is
  // the entry shape inside row 343's n[...] reply, so a single entry can be released without any
  // row reading it alone.
  return {ordinal, name, FR, 0, 0, 0, 0, nullptr, layout, 0};
}
// An acknowledged request: reply and layout stay empty because the header's kAck waits for
// function 1 naming the request, and QvxServiceCall gives (void*)1 on success.
constexpr ServiceRow Ack(uint16_t ordinal, const char* name, int16_t cls, uint8_t f, const char* request) {
  // f1 is 0, so the request is single-mode and any 0: prefix in `request` would have no second
  // mode to contrast with.
  return {ordinal, name, A, cls, f, 0, 0, request, nullptr, 0};
}
// Only the send's success is reported; staged requests pair this row with separate Await and
// Cancel rows, as 309, 336 and 310 do for class 3 function 68.
constexpr ServiceRow Send(uint16_t ordinal, const char* name, int16_t cls, uint8_t f, const char* request) {
  // reply is 0 because nothing is awaited here; the matching Await row names the reply function
  // instead.
  return {ordinal, name, S, cls, f, 0, 0, request, nullptr, 0};
}
// `reply` is the function awaited after f0 is sent, and `layout` reads its record. A two-mode
// reply needs a non-zero f1 and is written in braces instead, as row 243 does with f1 44.
constexpr ServiceRow Reply(uint16_t ordinal, const char* name, int16_t cls, uint8_t f, uint8_t reply,
                           const char* request, const char* layout) {
  // With f1 fixed at 0, `mode` in QvxServiceCall only chooses between sending (0) and nothing for
  // these rows.
  return {ordinal, name, R, cls, f, 0, reply, request, layout, 0};
}
// No function and no request: the row reads `layout` from the reply already in hand, so it must be
// called while that reply is current, for instance after an Await or Reply of the same class.
constexpr ServiceRow Read(uint16_t ordinal, const char* name, int16_t cls, const char* layout) {
  // cls is kept so that a SEL read still belongs to the selected class; f0 and reply stay 0.
  return {ordinal, name, RD, cls, 0, 0, 0, nullptr, layout, 0};
}
// No request text: the call only awaits `reply` to an earlier f0. QvxC2F40 in qvx_service_hand
// reads its own function-45 reply with row 1011's layout through FindServiceRow, so changing that
// row's layout changes that reply too.
constexpr ServiceRow Await(uint16_t ordinal, const char* name, int16_t cls, uint8_t f, uint8_t reply,
                           const char* layout) {
  // f0 names the request being awaited and `reply` the function that answers it; they differ, as
  // in row 372, which awaits 43 after 42.
  return {ordinal, name, AW, cls, f, 0, reply, nullptr, layout, 0};
}
// Sends function 5 naming f0 to end a staged request; nothing is read back, so reply stays 0.
constexpr ServiceRow Cancel(uint16_t ordinal, const char* name, int16_t cls, uint8_t f) {
  // f0 here is the function being cancelled, not the function sent.
  return {ordinal, name, C, cls, f, 0, 0, nullptr, nullptr, 0};
}
// Function 5 naming f, answered by the host's function 4 with a string.
constexpr ServiceRow CancelText(uint16_t ordinal, const char* name, int16_t cls, uint8_t f) {
  // reply is fixed at 4 because the host answers the cancel with its function 4 carrying a string.
  return {ordinal, name, CT, cls, f, 0, 4, nullptr, nullptr, 0};
}
// A string reply; f1 non-zero for a two-mode request.
constexpr ServiceRow Text(uint16_t ordinal, const char* name, int16_t cls, uint8_t f0, uint8_t f1, uint8_t reply,
                          const char* request) {
  // f1 non-zero makes the request two-mode. In row 296, f0 is 50, f1 is 65, and "b 0:w w" sends
  // the first word only in mode 0. Row 315 passes f1 0 and is single-mode, awaiting 63.
  return {ordinal, name, T, cls, f0, f1, reply, request, nullptr, 0};
}
// The rest of function 4 naming f as a block, sent and awaited at once or apart.
constexpr ServiceRow Data(uint16_t ordinal, const char* name, int16_t cls, uint8_t f, const char* request) {
  // reply is fixed at 4: the rest of the host's function 4 is returned as one owned block, with
  // its length through QvxServiceCall's `length` argument.
  return {ordinal, name, DATA, cls, f, 0, 4, request, nullptr, 0};
}
// The collecting half of a Data row, for when the send and the wait are separate calls (rows 250
// and 328).
constexpr ServiceRow AwaitData(uint16_t ordinal, const char* name, int16_t cls, uint8_t f) {
  // No request text: only the function-4 data for f0 is collected.
  return {ordinal, name, AWD, cls, f, 0, 4, nullptr, nullptr, 0};
}

// Layouts several rows share.
constexpr const char* kSignOn = "!w dt s s s n ?40(s s) ?80(b[s s n]) ?200(b[b s s s]) ?1000(o)";
// Shared by the function-40, 41, 56, 68, 71 and 72 replies. It is also the entry shape inside row
// 343's n[...] layout, which is why FreeOf row 345 can name it.
constexpr const char* kC3List = "w l l l l n b dt s s s s s l l b";
// The same row list answers functions 34, 128 and 102 (rows 292, 323, 347).
constexpr const char* kC3Rows = "b[b b s]";
constexpr const char* kC3F131Record = "s s b l s dt l s s b s dt s s dt dt";
// Rows 1101 and 1102 both await reply 104 and so share this entry list.
constexpr const char* kC3F104 = "n[s b s]";
// Rows 1092 and 1093 both await reply 84 and so share this entry list.
constexpr const char* kC3F84 = "n[l b]";
// The entry shape inside row 355's b[...] reply, named alone so that FreeOf row 358 can release
// one entry.
constexpr const char* kC6F37Entry = "w s w w b b[b]";
// n{...} keeps its entries in the record's own block, which grows to the count. That is why it
// sits last here, as the header requires.
constexpr const char* kReply45 = "l n{n b}";
// pb is stored as three bytes (bits 0-1, 2-5, 6), so this record's stored size is larger than the
// bytes read.
constexpr const char* kMailInfo = "b b b pb dt w w w w w w w n n";
// The first byte becomes the flags, and each Lw entry is its own linked block. With flags 0x05, an
// entry reads w s s, then ?1's string and ?4's long, while the ?2 date-time, ?8 attribute and ?10
// long stay zero. G stores those flags in each entry without reading anything.
constexpr const char* kMessageList = "!b Lw[G w s s ?1(s) ?2(dt) ?4(l) ?8(pa) ?10(l)]";
// Flags are 16-bit here. With 0x110, ?100 opens and its inner ?10 word is read while its ?20 word
// stays zero; ?10's c[s s] list is read too, with its count kept in a byte.
constexpr const char* kMessageHeader =
    "!w ?1(s) ?2(dt) ?4(s) ?8(pa) ?100(?10(w) ?20(w)) ?10(c[s s]) ?20(c[s s]) ?40(s) ?200(dt) ?80(c[b l s s b4 l])";

}  // namespace

// Rows are grouped by class, not sorted by ordinal (256 comes before 255, and 1090 follows 291),
// so a search over them must not assume order. qvx_service_hand passes ordinals 241, 381, 1155 and
// 340 to QvxServiceCall and 1011 to FindServiceRow, so renumbering those rows breaks it.
const ServiceRow kServiceRows[] = {
    // Class 1 and class 8.
    Reply(241, "QvxC1F32", 1, 32, 33, "w s", kSignOn),
    Free(242, "QvxC1F32Free", 241),
    {243, "QvxC1F34", R, 1, 34, 44, 35, "b 0:s", "K[b s s b]", 0},
    Free(244, "QvxC1F34Free", 243),
    {248, "QvxC1F41", R, 1, 41, 42, 4, "0:Q 0:w w", "b s s", 0},
    Data(249, "QvxC1F47", 1, 47, "s w t"),
    AwaitData(250, "QvxC1F47Await", 1, 47),
    Read(253, "QvxC1ReadEntry", 1, "b b s"),
    Free(254, "QvxC1ReadEntryFree", 253),
    Reply(256, "QvxC1F52", 1, 52, 53, "s b n", "b[b b s s]"),
    Free(255, "QvxC1F52Free", 256),
    Reply(420, "QvxC8F32", 8, 32, 33, "", "b b b s s"),
    Free(423, "QvxC8F32Free", 420),
    {421, "QvxC8F34", TP, 8, 34, 0, 4, "q", nullptr, 0},
    Text(422, "QvxC8F35", 8, 35, 36, 4, "b =0 w"),

    // Class 2.
    Reply(260, "QvxC2F32", 2, 32, 42, "s s w", kMailInfo),
    Free(261, "QvxC2F32Free", 260),
    Reply(262, "QvxC2F33", 2, 33, 34, "b w b P", kMessageList),
    Free(263, "QvxC2F33Free", 262),
    Reply(264, "QvxC2F35", 2, 35, 36, "w w", kMessageHeader),
    Free(265, "QvxC2F35Free", 264),
    {268, "QvxC2F39", A4, 2, 39, 0, 4, "w b t w", nullptr, 0},
    Text(266, "QvxC2F39Text", 2, 39, 0, 4, "w b t w"),
    Await(1011, "QvxC2F48Await", 2, 48, 45, kReply45),
    Free(270, "QvxC2F45Free", 1011),
    Reply(272, "QvxC2F37", 2, 37, 38, "", "b b b pb dt s"),
    Free(273, "QvxC2F37Free", 272),
    Reply(274, "QvxC2F43", 2, 43, 44, "D", "b[w b]"),
    Free(275, "QvxC2F43Free", 274),
    Reply(277, "QvxC2F46", 2, 46, 47, "w w b w b", "c[s s] c[s s]"),
    Free(278, "QvxC2F46Free", 277),
    Send(280, "QvxC2F48", 2, 48, "b s s w b"),

    // Class 3.
    Reply(290, "QvxC3F32", 3, 32, 33, "", "l dt l l w w s s s l w s l t t t n n"),
    Free(291, "QvxC3F32Free", 290),
    Reply(1090, "QvxC3F99", 3, 99, 100, "s", "w t t t n dt l"),
    Reply(292, "QvxC3F34", 3, 34, 35, "", kC3Rows),
    Reply(323, "QvxC3F128", 3, 128, 129, "", kC3Rows),
    Reply(347, "QvxC3F102", 3, 102, 103, "", kC3Rows),
    Free(293, "QvxC3ListFree", 292),
    Reply(294, "QvxC3F36", 3, 36, 37, "", "b[b d s]"),
    Free(295, "QvxC3F36Free", 294),
    Text(296, "QvxC3F50", 3, 50, 65, 4, "b 0:w w"),
    Reply(301, "QvxC3F40", 3, 40, 42, "l w", kC3List),
    Reply(302, "QvxC3F41", 3, 41, 42, "l w", kC3List),
    Reply(303, "QvxC3F56", 3, 56, 42, "l w", kC3List),
    Free(304, "QvxC3ListFree42", 301),
    Text(305, "QvxC3F43", 3, 43, 64, 4, "l 0:l w"),
    Reply(306, "QvxC3F44", 3, 44, 45, "l b", "n[b l s s]"),
    Free(307, "QvxC3F44Free", 306),
    Ack(308, "QvxC3F57", 3, 57, "l"),
    // Staged: the request, its await and its cancel are separate calls.
    Send(309, "QvxC3F68", 3, 68, "w w b l"),
    Await(336, "QvxC3F68Await", 3, 68, 42, kC3List),
    CancelText(310, "QvxC3F68Cancel", 3, 68),
    Send(340, "QvxC3F137", 3, 137, "l b w l"),
    Data(346, "QvxC3F137Data", 3, 137, "l b w l"),
    AwaitData(328, "QvxC3F137Await", 3, 137),
    Cancel(342, "QvxC3F137Cancel", 3, 137),
    Send(1055, "QvxC3F71", 3, 71, "w w b l l"),
    Await(1053, "QvxC3F71Await", 3, 71, 42, kC3List),
    Cancel(1054, "QvxC3F71Cancel", 3, 71),
    Send(1051, "QvxC3F72", 3, 72, "w w b b l"),
    Await(1052, "QvxC3F72Await", 3, 72, 42, kC3List),
    Cancel(1050, "QvxC3F72Cancel", 3, 72),
    Ack(311, "QvxC3F46", 3, 46, "s"),
    Ack(312, "QvxC3F47", 3, 47, "s"),
    {313, "QvxC3F48", R, 3, 48, 58, 49, "b w b b s", "w l b[s s s s w t t t t t t dt dt]", 0},
    Free(314, "QvxC3F48Free", 313),
    Text(315, "QvxC3F62", 3, 62, 0, 63, "s"),
    // No field is marked for the first mode alone, so both modes send them
    // all. The 32-byte block and the entries after their count are not laid
    // out: the client gets their bytes as they came.
    {316, "QvxC3F51", R, 3, 51, 59, 52, "b b t l b b b s", "b b b x32 s s s n n b l n b r", 0},
    Free(317, "QvxC3F51Free", 316),
    Reply(318, "QvxC3F53", 3, 53, 54, "t dt", "l"),
    Reply(319, "QvxC3F60", 3, 60, 61, "t l", "b[b n n]"),
    Free(320, "QvxC3F60Free", 319),
    Ack(321, "QvxC3F55", 3, 55, "b w t l s t"),
    Text(322, "QvxC3F130", 3, 130, 66, 4, "b b w w"),
    {324, "QvxC3F131", R, 3, 131, 142, 132, "b b t b w b s", "b w b[s s b l s dt l s s b s dt s s dt dt]", 0},
    Free(325, "QvxC3F131Free", 324),
    Reply(327, "QvxC3F135", 3, 135, 136, "b s s", "l l b"),
    Text(329, "QvxC3F143", 3, 143, 144, 4, "l 0:l w"),
    Reply(330, "QvxC3F138", 3, 138, 139, "b b s", "b[w s]"),
    Free(331, "QvxC3F138Free", 330),
    Ack(335, "QvxC3F141", 3, 141, "l"),
    Ack(1094, "QvxC3F87", 3, 87, "l b b s s s b dt"),
    Ack(1095, "QvxC3F90", 3, 90, "l b b s b dt"),
    Ack(1096, "QvxC3F91", 3, 91, "n l b b s"),
    Ack(1097, "QvxC3F75", 3, 75, "b l l l"),
    Ack(1098, "QvxC3F146", 3, 146, "l l b s s b s l s s b s s dt dt l"),
    Ack(1099, "QvxC3F147", 3, 147, "b dt"),
    Reply(1100, "QvxC3F145", 3, 145, 148, "n l", "n l b"),
    Ack(1103, "QvxC3F92", 3, 92, "dt"),
    Ack(1104, "QvxC3F93", 3, 93, "t t t n s"),
    Ack(1105, "QvxC3F85", 3, 85, "t t t t t t t t t t t t b b s"),
    Ack(1107, "QvxC3F79", 3, 79, "b b b s"),
    Ack(1108, "QvxC3F101", 3, 101, "b b b s b"),
    Reply(1109, "QvxC3F80", 3, 80, 81, "", "w w b w"),
    Ack(1110, "QvxC3F82", 3, 82, "w w b s w"),
    Reply(1111, "QvxC3F95", 3, 95, 96, "", "b[l s]"),
    Free(1112, "QvxC3F95Free", 1111),
    Text(1113, "QvxC3F97", 3, 97, 98, 4, "b s 0:l w"),
    Reply(1091, "QvxC3F88", 3, 88, 89, "b n l", "n[l b dt dt]"),
    Reply(1092, "QvxC3F83", 3, 83, 84, "n l", kC3F84),
    Reply(1093, "QvxC3F86", 3, 86, 84, "n l b s s", kC3F84),
    Reply(1101, "QvxC3F76", 3, 76, 104, "w s w s w t t t t t t s", kC3F104),
    Reply(1102, "QvxC3F77", 3, 77, 104, "n s", kC3F104),
    Reply(326, "QvxC3F133", 3, 133, 134, "l w", "w b s s b l s dt l s s b s dt s s dt dt"),
    {343, "QvxC3F69", RP, 3, 69, 0, 70, "l b w n w", "w n[w l l l l n b dt s s s s s l l b] dt l", 0},
    Free(344, "QvxC3F69Free", 343),
    FreeOf(345, "QvxC3F69EntryFree", kC3List),
    Ack(1106, "QvxC3F78", 3, 78, "b b b >4 =78 s"),
    {332, "QvxC3F140", BG, 3, 140, 0, 0, "b l b b s s s", nullptr, 0},
    {333, "QvxC3F140Next", AP, 3, 140, 0, 0, "s s s", nullptr, 0},
    {334, "QvxC3F140More", MOREPOLL, 3, 140, 0, 0, "=140 s b", nullptr, 0},

    // Class 6.
    Reply(350, "QvxC6F32", 6, 32, 33, "", "b s b b dt b b b b b b d s s"),
    Free(351, "QvxC6F32Free", 350),
    Ack(352, "QvxC6F34", 6, 34, ""),
    Reply(353, "QvxC6F35", 6, 35, 36, "", "dt b[b s s]"),
    Free(354, "QvxC6F35Free", 353),
    Reply(355, "QvxC6F37", 6, 37, 38, "b", "b[w s w w b b[b]]"),
    Free(356, "QvxC6F37Free", 355),
    Send(361, "QvxC6F42", 6, 42, "l b"),
    Await(372, "QvxC6F43Await", 6, 42, 43, "b l dt b s l s"),
    Free(360, "QvxC6F43Free", 372),
    Send(363, "QvxC6F46", 6, 46, "b w n l"),
    CancelText(364, "QvxC6F46Cancel", 6, 46),
    Text(362, "QvxC6F44", 6, 44, 45, 4, "l 0:l w"),
    Ack(365, "QvxC6F47", 6, 47, "w n l"),
    Reply(366, "QvxC6F48", 6, 48, 49, "w d", "w w"),
    Reply(367, "QvxC6F50", 6, 50, 51, "w s b d b b b s", "w"),
    Reply(368, "QvxC6F52", 6, 52, 53, "w", "w s b d b b b[b]"),
    Free(369, "QvxC6F52Free", 368),
    Ack(370, "QvxC6F54", 6, 54, "w"),
    Text(371, "QvxC6F55", 6, 55, 56, 4, "b w"),
    Reply(359, "QvxC6F39", 6, 39, 41, "w b l b b b b d d s s >40 b", "b b w b[b w b[l dt b s l s]]"),
    Free(357, "QvxC6F41Free", 359),
    FreeOf(358, "QvxC6F37EntryFree", kC6F37Entry),

    // The selected class.
    {381, "QvxSelF239", R, SEL, 239, 205, 238, "w w s s id", "b l w id n s w b id s l q n s", 0},
    Free(382, "QvxSelF239Free", 381),
    Reply(383, "QvxSelF254", SEL, 254, 253, "id", "b ?v1(b) id"),
    Ack(1153, "QvxSelF204", SEL, 204, "id n w s q"),
    Send(384, "QvxSelF251", SEL, 251, "b id"),
    Send(385, "QvxSelF246", SEL, 246, "id b s"),
    Send(408, "QvxSelF246Ext", SEL, 246, "id b w w b w w b"),
    Reply(388, "QvxSelF252", SEL, 252, 237, "b qn", "b qn b"),
    Free(407, "QvxSelF252Free", 388),
    Ack(389, "QvxSelF235", SEL, 235, "qn l l"),
    Send(390, "QvxSelF234", SEL, 234, "l l"),
    Send(391, "QvxSelF233", SEL, 233, "b"),
    Send(392, "QvxSelF247", SEL, 247, "b s"),
    Send(409, "QvxSelF247Ext", SEL, 247, "b w w b w w b"),
    Read(393, "QvxSelReadQ", SEL, "qn l l"),
    // Two records, of 26 and 29 bytes, without a layout or a word on which
    // comes when: the reply's next 29 bytes (at least 26) as they came.
    Read(386, "QvxSelRead", SEL, "x26-29"),
    Free(387, "QvxSelReadFree", 386),
    Send(394, "QvxSelF250", SEL, 250, "b n qn"),
    Send(395, "QvxSelF249", SEL, 249, "l l n n l"),
    Send(396, "QvxSelF248", SEL, 248, "q w s"),
    Send(410, "QvxSelF248Ext", SEL, 248, "q w w w b w w b"),
    Send(397, "QvxSelF231", SEL, 231, "b"),
    Ack(398, "QvxSelF232", SEL, 232, "s"),
    Reply(399, "QvxSelF243", SEL, 243, 242, "q q w", "b s s s n s s"),
    Free(400, "QvxSelF243Free", 399),
    Send(1154, "QvxSelF203", SEL, 203, "b"),
    // Which fields each mode sends is not known: every mode sends them all
    // (the modes are checked by hand, qvx_service_hand).
    Send(1155, "QvxSelF241", SEL, 241, "b b s b b id b b b b s id b s b s"),
    Read(405, "QvxSelReadEntry", SEL, "b b id q w s s s n s s"),
    Free(406, "QvxSelReadEntryFree", 405),
    Ack(1156, "QvxSelF202", SEL, 202, "b n s"),
    Ack(411, "QvxSelF228", SEL, 228, "id b b"),
    Ack(412, "QvxSelF226", SEL, 226, "id q"),
    Ack(413, "QvxSelF225", SEL, 225, "id q q w w"),
    Ack(415, "QvxSelF224", SEL, 224, "id b w s"),
    Send(416, "QvxSelF223", SEL, 223, "id b w w"),
    Read(1020, "QvxSelReadA", SEL, "id b w w s s s s"),
    Free(1021, "QvxSelReadAFree", 1020),
    Read(1022, "QvxSelReadB", SEL, "id b s s s s q"),
    Free(1023, "QvxSelReadBFree", 1022),
    Ack(1024, "QvxSelF221", SEL, 221, "id w"),
    Ack(1025, "QvxSelF219", SEL, 219, "id w w"),
    Ack(1026, "QvxSelF218", SEL, 218, "id b b s s"),
    Read(1027, "QvxSelReadC", SEL, "id b b s s"),
    Free(1028, "QvxSelReadCFree", 1027),
    Ack(1029, "QvxSelF217", SEL, 217, "id b b"),
    Ack(1030, "QvxSelF216", SEL, 216, "id"),
    Ack(1031, "QvxSelF214", SEL, 214, "id"),
    Read(1032, "QvxSelReadD", SEL, "id b w s s w"),
    Free(1033, "QvxSelReadDFree", 1032),
    Ack(1034, "QvxSelF213", SEL, 213, "b q"),
    Reply(1035, "QvxSelF212", SEL, 212, 211, "w", "b s"),
    Free(1036, "QvxSelF212Free", 1035),
    Ack(1037, "QvxSelF210", SEL, 210, "s l"),
    Ack(1039, "QvxSelF208", SEL, 208, "id"),
    Ack(1040, "QvxSelF207", SEL, 207, "id s w b n s"),
    Ack(1041, "QvxSelF206", SEL, 206, "s"),
    {1038, "QvxSelF209", AR, SEL, 209, 0, 201, "s w b n s", "id", 0},

    // Class 10 requests outside its driver.
    // The function-41 record is not laid out: its bytes as they came. The
    // default form passes 1 for the first field.
    Reply(853, "QvxC10F40Default", 10, 40, 41, "=1 b n", "b r"),
    Reply(854, "QvxC10F40", 10, 40, 41, "b b n", "b r"),
    Ack(855, "QvxC10F42", 10, 42, "b s"),
    Send(856, "QvxC10F44", 10, 44, "b"),
    Send(865, "QvxC10F50", 10, 50, "s w b t"),
    {866, "QvxC10F51More", MORE, 10, 51, 0, 0, "=51 s b", nullptr, 0},
    Send(871, "QvxC10F53", 10, 53, "b l >4^ =53 s"),
    Send(857, "QvxC10F38", 10, 38, "b b n s n n b"),
    Await(858, "QvxC10F38Await", 10, 38, 39, "b b[b s]"),
    Data(863, "QvxC10F48", 10, 48, "w t"),
    AwaitData(864, "QvxC10F48Await", 10, 48),
    Read(872, "QvxC10ReadValue", 10, "b b v"),
    Free(873, "QvxC10ReadValueFree", 872),
    Free(860, "QvxC10F38Free", 858),
};
// Computed here, where the array's bound is visible; other files see kServiceRows only as an array
// of unknown bound and need this count to stop. It follows automatically when rows are added or
// removed.
const size_t kServiceRowCount = sizeof kServiceRows / sizeof kServiceRows[0];

}  // namespace qvx
