// One row per host service request: what is sent and how the reply is
// read. The layouts' notation is in qvx_service_table.h.
#include "commkit/qvx/qvx_service_table.h"

namespace qvx {
namespace {

constexpr Form R = Form::kReply, A = Form::kAck, A4 = Form::kAck4, S = Form::kSend, T = Form::kText,
               TP = Form::kTextPoll, DATA = Form::kData, AW = Form::kAwait, RD = Form::kRead, FR = Form::kFree;
constexpr int16_t SEL = kNoticeClass;

// Layouts several rows share.
constexpr const char* kSignOn = "!w dt s s s n ?40(s s) ?80(b[s s n]) ?200(b[b s s s]) ?1000(o)";
constexpr const char* kC3List = "w l l l l n b dt s s s s s l l b";
constexpr const char* kC3Rows = "b[b b s]";
constexpr const char* kC3F131Record = "s s b l s dt l s s b s dt s s dt dt";
constexpr const char* kReply45 = "l n[n b]";
constexpr const char* kMailInfo = "b b b pb dt w w w w w w w n n";
constexpr const char* kMessageList = "!b b[G w s s ?1(s) ?2(dt) ?4(l) ?8(pa) ?10(l)]";
constexpr const char* kMessageHeader =
    "!w ?1(s) ?2(dt) ?4(s) ?8(pa) ?100(?10(w) ?20(w)) ?10(b[s s]) ?20(b[s s]) ?40(s) ?200(dt) ?80(b[b l s s b4 l])";

}  // namespace

const ServiceRow kServiceRows[] = {
    // Class 1 and class 8.
    {241, "QvxC1F32", R, 1, 32, 0, 33, "w s", kSignOn, 0},
    {242, "QvxC1F32Free", FR, 0, 0, 0, 0, nullptr, nullptr, 241},
    {243, "QvxC1F34", R, 1, 34, 44, 35, "b 0:s", "K[b s s b]", 0},
    {244, "QvxC1F34Free", FR, 0, 0, 0, 0, nullptr, nullptr, 243},
    {248, "QvxC1F41", R, 1, 41, 42, 4, "0:Q 0:w w", "b s s", 0},
    {249, "QvxC1F47", DATA, 1, 47, 0, 4, "s w t", nullptr, 0},
    {253, "QvxC1ReadEntry", RD, 1, 0, 0, 0, nullptr, "b b s", 0},
    {254, "QvxC1ReadEntryFree", FR, 0, 0, 0, 0, nullptr, nullptr, 253},
    {256, "QvxC1F52", R, 1, 52, 0, 53, "s b n", "b[b b s s]", 0},
    {255, "QvxC1F52Free", FR, 0, 0, 0, 0, nullptr, nullptr, 256},
    {420, "QvxC8F32", R, 8, 32, 0, 33, "", "b b b s s", 0},
    {423, "QvxC8F32Free", FR, 0, 0, 0, 0, nullptr, nullptr, 420},
    {421, "QvxC8F34", TP, 8, 34, 0, 4, "q", nullptr, 0},
    {422, "QvxC8F35", T, 8, 35, 36, 4, "b =0 w", nullptr, 0},

    // Class 2.
    {260, "QvxC2F32", R, 2, 32, 0, 42, "s s w", kMailInfo, 0},
    {261, "QvxC2F32Free", FR, 0, 0, 0, 0, nullptr, nullptr, 260},
    {262, "QvxC2F33", R, 2, 33, 0, 34, "b w b P", kMessageList, 0},
    {263, "QvxC2F33Free", FR, 0, 0, 0, 0, nullptr, nullptr, 262},
    {264, "QvxC2F35", R, 2, 35, 0, 36, "w w", kMessageHeader, 0},
    {265, "QvxC2F35Free", FR, 0, 0, 0, 0, nullptr, nullptr, 264},
    {268, "QvxC2F39", A4, 2, 39, 0, 4, "w b t w", nullptr, 0},
    {266, "QvxC2F39Text", T, 2, 39, 0, 4, "w b t w", nullptr, 0},
    {1011, "QvxC2F48Await", AW, 2, 48, 0, 45, nullptr, kReply45, 0},
    {270, "QvxC2F45Free", FR, 0, 0, 0, 0, nullptr, nullptr, 1011},
    {272, "QvxC2F37", R, 2, 37, 0, 38, "", "b b b pb dt s", 0},
    {273, "QvxC2F37Free", FR, 0, 0, 0, 0, nullptr, nullptr, 272},
    {274, "QvxC2F43", R, 2, 43, 0, 44, "D", "b[w b]", 0},
    {275, "QvxC2F43Free", FR, 0, 0, 0, 0, nullptr, nullptr, 274},
    {277, "QvxC2F46", R, 2, 46, 0, 47, "w w b w b", "b[s s] b[s s]", 0},
    {278, "QvxC2F46Free", FR, 0, 0, 0, 0, nullptr, nullptr, 277},
    {280, "QvxC2F48", S, 2, 48, 0, 0, "b s s w b", nullptr, 0},

    // Class 3.
    {290, "QvxC3F32", R, 3, 32, 0, 33, "", "l dt l l w w s s s l w s l t t t n n", 0},
    {291, "QvxC3F32Free", FR, 0, 0, 0, 0, nullptr, nullptr, 290},
    {1090, "QvxC3F99", R, 3, 99, 0, 100, "s", "w t t t n dt l", 0},
    {292, "QvxC3F34", R, 3, 34, 0, 35, "", kC3Rows, 0},
    {323, "QvxC3F128", R, 3, 128, 0, 129, "", kC3Rows, 0},
    {347, "QvxC3F102", R, 3, 102, 0, 103, "", kC3Rows, 0},
    {293, "QvxC3ListFree", FR, 0, 0, 0, 0, nullptr, nullptr, 292},
    {294, "QvxC3F36", R, 3, 36, 0, 37, "", "b[b d s]", 0},
    {295, "QvxC3F36Free", FR, 0, 0, 0, 0, nullptr, nullptr, 294},
    {296, "QvxC3F50", T, 3, 50, 65, 4, "b 0:w w", nullptr, 0},
    {301, "QvxC3F40", R, 3, 40, 0, 42, "l w", kC3List, 0},
    {302, "QvxC3F41", R, 3, 41, 0, 42, "l w", kC3List, 0},
    {303, "QvxC3F56", R, 3, 56, 0, 42, "l w", kC3List, 0},
    {304, "QvxC3ListFree42", FR, 0, 0, 0, 0, nullptr, nullptr, 301},
    {305, "QvxC3F43", T, 3, 43, 64, 4, "l 0:l w", nullptr, 0},
    {306, "QvxC3F44", R, 3, 44, 0, 45, "l b", "n[b l s s]", 0},
    {307, "QvxC3F44Free", FR, 0, 0, 0, 0, nullptr, nullptr, 306},
    {308, "QvxC3F57", A, 3, 57, 0, 0, "l", nullptr, 0},
    {311, "QvxC3F46", A, 3, 46, 0, 0, "s", nullptr, 0},
    {312, "QvxC3F47", A, 3, 47, 0, 0, "s", nullptr, 0},
    {313, "QvxC3F48", R, 3, 48, 58, 49, "b w b b s", "w l b[s s s s w t t t t t t dt dt]", 0},
    {314, "QvxC3F48Free", FR, 0, 0, 0, 0, nullptr, nullptr, 313},
    {315, "QvxC3F62", T, 3, 62, 0, 63, "s", nullptr, 0},
    {318, "QvxC3F53", R, 3, 53, 0, 54, "t dt", "l", 0},
    {319, "QvxC3F60", R, 3, 60, 0, 61, "t l", "b[b n n]", 0},
    {320, "QvxC3F60Free", FR, 0, 0, 0, 0, nullptr, nullptr, 319},
    {321, "QvxC3F55", A, 3, 55, 0, 0, "b w t l s t", nullptr, 0},
    {322, "QvxC3F130", T, 3, 130, 66, 4, "b b w w", nullptr, 0},
    {324, "QvxC3F131", R, 3, 131, 142, 132, "b b t b w b s", "b w b[s s b l s dt l s s b s dt s s dt dt]", 0},
    {325, "QvxC3F131Free", FR, 0, 0, 0, 0, nullptr, nullptr, 324},
    {327, "QvxC3F135", R, 3, 135, 0, 136, "b s s", "l l b", 0},
    {329, "QvxC3F143", T, 3, 143, 144, 4, "l 0:l w", nullptr, 0},
    {330, "QvxC3F138", R, 3, 138, 0, 139, "b b s", "b[w s]", 0},
    {331, "QvxC3F138Free", FR, 0, 0, 0, 0, nullptr, nullptr, 330},
    {335, "QvxC3F141", A, 3, 141, 0, 0, "l", nullptr, 0},
    {1094, "QvxC3F87", A, 3, 87, 0, 0, "l b b s s s b dt", nullptr, 0},
    {1095, "QvxC3F90", A, 3, 90, 0, 0, "l b b s b dt", nullptr, 0},
    {1096, "QvxC3F91", A, 3, 91, 0, 0, "n l b b s", nullptr, 0},
    {1097, "QvxC3F75", A, 3, 75, 0, 0, "b l l l", nullptr, 0},
    {1098, "QvxC3F146", A, 3, 146, 0, 0, "l l b s s b s l s s b s s dt dt l", nullptr, 0},
    {1099, "QvxC3F147", A, 3, 147, 0, 0, "b dt", nullptr, 0},
    {1100, "QvxC3F145", R, 3, 145, 0, 148, "n l", "n l b", 0},
    {1103, "QvxC3F92", A, 3, 92, 0, 0, "dt", nullptr, 0},
    {1104, "QvxC3F93", A, 3, 93, 0, 0, "t t t n s", nullptr, 0},
    {1105, "QvxC3F85", A, 3, 85, 0, 0, "t t t t t t t t t t t t b b s", nullptr, 0},
    {1107, "QvxC3F79", A, 3, 79, 0, 0, "b b b s", nullptr, 0},
    {1108, "QvxC3F101", A, 3, 101, 0, 0, "b b b s b", nullptr, 0},
    {1109, "QvxC3F80", R, 3, 80, 0, 81, "", "w w b w", 0},
    {1110, "QvxC3F82", A, 3, 82, 0, 0, "w w b s w", nullptr, 0},
    {1111, "QvxC3F95", R, 3, 95, 0, 96, "", "b[l s]", 0},
    {1112, "QvxC3F95Free", FR, 0, 0, 0, 0, nullptr, nullptr, 1111},
    {1113, "QvxC3F97", T, 3, 97, 98, 4, "b s 0:l w", nullptr, 0},

    // Class 6.
    {350, "QvxC6F32", R, 6, 32, 0, 33, "", "b s b b dt b b b b b b d s s", 0},
    {351, "QvxC6F32Free", FR, 0, 0, 0, 0, nullptr, nullptr, 350},
    {352, "QvxC6F34", A, 6, 34, 0, 0, "", nullptr, 0},
    {353, "QvxC6F35", R, 6, 35, 0, 36, "", "dt b[b s s]", 0},
    {354, "QvxC6F35Free", FR, 0, 0, 0, 0, nullptr, nullptr, 353},
    {355, "QvxC6F37", R, 6, 37, 0, 38, "b", "b[w s w w b b[b]]", 0},
    {356, "QvxC6F37Free", FR, 0, 0, 0, 0, nullptr, nullptr, 355},
    {362, "QvxC6F44", T, 6, 44, 45, 4, "l 0:l w", nullptr, 0},
    {365, "QvxC6F47", A, 6, 47, 0, 0, "w n l", nullptr, 0},
    {366, "QvxC6F48", R, 6, 48, 0, 49, "w d", "w w", 0},
    {367, "QvxC6F50", R, 6, 50, 0, 51, "w s b d b b b s", "w", 0},
    {368, "QvxC6F52", R, 6, 52, 0, 53, "w", "w s b d b b b[b]", 0},
    {369, "QvxC6F52Free", FR, 0, 0, 0, 0, nullptr, nullptr, 368},
    {370, "QvxC6F54", A, 6, 54, 0, 0, "w", nullptr, 0},
    {371, "QvxC6F55", T, 6, 55, 56, 4, "b w", nullptr, 0},

    // The selected class.
    {381, "QvxSelF239", R, SEL, 239, 205, 238, "w w s s id", "b l w id n s w b id s l q n s", 0},
    {382, "QvxSelF239Free", FR, 0, 0, 0, 0, nullptr, nullptr, 381},
    {383, "QvxSelF254", R, SEL, 254, 0, 253, "id", "b ?v1(b) id", 0},
    {1153, "QvxSelF204", A, SEL, 204, 0, 0, "id n w s q", nullptr, 0},
    {384, "QvxSelF251", S, SEL, 251, 0, 0, "b id", nullptr, 0},
    {385, "QvxSelF246", S, SEL, 246, 0, 0, "id b s", nullptr, 0},
    {408, "QvxSelF246Ext", S, SEL, 246, 0, 0, "id b w w b w w b", nullptr, 0},
    {388, "QvxSelF252", R, SEL, 252, 0, 237, "b qn", "b qn b", 0},
    {407, "QvxSelF252Free", FR, 0, 0, 0, 0, nullptr, nullptr, 388},
    {389, "QvxSelF235", A, SEL, 235, 0, 0, "qn l l", nullptr, 0},
    {390, "QvxSelF234", S, SEL, 234, 0, 0, "l l", nullptr, 0},
    {391, "QvxSelF233", S, SEL, 233, 0, 0, "b", nullptr, 0},
    {392, "QvxSelF247", S, SEL, 247, 0, 0, "b s", nullptr, 0},
    {409, "QvxSelF247Ext", S, SEL, 247, 0, 0, "b w w b w w b", nullptr, 0},
    {393, "QvxSelReadQ", RD, SEL, 0, 0, 0, nullptr, "qn l l", 0},
    {394, "QvxSelF250", S, SEL, 250, 0, 0, "b n qn", nullptr, 0},
    {395, "QvxSelF249", S, SEL, 249, 0, 0, "l l n n l", nullptr, 0},
    {396, "QvxSelF248", S, SEL, 248, 0, 0, "q w s", nullptr, 0},
    {410, "QvxSelF248Ext", S, SEL, 248, 0, 0, "q w w w b w w b", nullptr, 0},
    {397, "QvxSelF231", S, SEL, 231, 0, 0, "b", nullptr, 0},
    {398, "QvxSelF232", A, SEL, 232, 0, 0, "s", nullptr, 0},
    {399, "QvxSelF243", R, SEL, 243, 0, 242, "q q w", "b s s s n s s", 0},
    {400, "QvxSelF243Free", FR, 0, 0, 0, 0, nullptr, nullptr, 399},
    {1154, "QvxSelF203", S, SEL, 203, 0, 0, "b", nullptr, 0},
    {405, "QvxSelReadEntry", RD, SEL, 0, 0, 0, nullptr, "b b id q w s s s n s s", 0},
    {406, "QvxSelReadEntryFree", FR, 0, 0, 0, 0, nullptr, nullptr, 405},
    {1156, "QvxSelF202", A, SEL, 202, 0, 0, "b n s", nullptr, 0},
    {411, "QvxSelF228", A, SEL, 228, 0, 0, "id b b", nullptr, 0},
    {412, "QvxSelF226", A, SEL, 226, 0, 0, "id q", nullptr, 0},
    {413, "QvxSelF225", A, SEL, 225, 0, 0, "id q q w w", nullptr, 0},
    {415, "QvxSelF224", A, SEL, 224, 0, 0, "id b w s", nullptr, 0},
    {416, "QvxSelF223", S, SEL, 223, 0, 0, "id b w w", nullptr, 0},
    {1020, "QvxSelReadA", RD, SEL, 0, 0, 0, nullptr, "id b w w s s s s", 0},
    {1021, "QvxSelReadAFree", FR, 0, 0, 0, 0, nullptr, nullptr, 1020},
    {1022, "QvxSelReadB", RD, SEL, 0, 0, 0, nullptr, "id b s s s s q", 0},
    {1023, "QvxSelReadBFree", FR, 0, 0, 0, 0, nullptr, nullptr, 1022},
    {1024, "QvxSelF221", A, SEL, 221, 0, 0, "id w", nullptr, 0},
    {1025, "QvxSelF219", A, SEL, 219, 0, 0, "id w w", nullptr, 0},
    {1026, "QvxSelF218", A, SEL, 218, 0, 0, "id b b s s", nullptr, 0},
    {1027, "QvxSelReadC", RD, SEL, 0, 0, 0, nullptr, "id b b s s", 0},
    {1028, "QvxSelReadCFree", FR, 0, 0, 0, 0, nullptr, nullptr, 1027},
    {1029, "QvxSelF217", A, SEL, 217, 0, 0, "id b b", nullptr, 0},
    {1030, "QvxSelF216", A, SEL, 216, 0, 0, "id", nullptr, 0},
    {1031, "QvxSelF214", A, SEL, 214, 0, 0, "id", nullptr, 0},
    {1032, "QvxSelReadD", RD, SEL, 0, 0, 0, nullptr, "id b w s s w", 0},
    {1033, "QvxSelReadDFree", FR, 0, 0, 0, 0, nullptr, nullptr, 1032},
    {1034, "QvxSelF213", A, SEL, 213, 0, 0, "b q", nullptr, 0},
    {1035, "QvxSelF212", R, SEL, 212, 0, 211, "w", "b s", 0},
    {1036, "QvxSelF212Free", FR, 0, 0, 0, 0, nullptr, nullptr, 1035},
    {1037, "QvxSelF210", A, SEL, 210, 0, 0, "s l", nullptr, 0},
    {1039, "QvxSelF208", A, SEL, 208, 0, 0, "id", nullptr, 0},
    {1040, "QvxSelF207", A, SEL, 207, 0, 0, "id s w b n s", nullptr, 0},
    {1041, "QvxSelF206", A, SEL, 206, 0, 0, "s", nullptr, 0},

    // Class 10 requests outside its driver.
    {855, "QvxC10F42", A, 10, 42, 0, 0, "b s", nullptr, 0},
    {856, "QvxC10F44", S, 10, 44, 0, 0, "b", nullptr, 0},
    {865, "QvxC10F50", S, 10, 50, 0, 0, "s w b t", nullptr, 0},
};
const size_t kServiceRowCount = sizeof kServiceRows / sizeof kServiceRows[0];

}  // namespace qvx
