// polyglot_book.cpp - Polyglot book files and the small position the book component uses
// to read FEN, find the legal moves of a position and name them in algebraic notation.
#include "book/polyglot_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "game/files.h"

// The random keys of the format: 768 for pieces (64 * kind + square, kinds black pawn 0,
// white pawn 1, ..., white king 11), 4 for castling, 8 for the en-passant file, 1 for
// White to move.
const uint64_t polyglot_random[781] = {
    0x9D39247E33776D41ULL, 0x2AF7398005AAA5C7ULL, 0x44DB015024623547ULL, 0x9C15F73E62A76AE2ULL,
    0x75834465489C0C89ULL, 0x3290AC3A203001BFULL, 0x0FBBAD1F61042279ULL, 0xE83A908FF2FB60CAULL,
    0x0D7E765D58755C10ULL, 0x1A083822CEAFE02DULL, 0x9605D5F0E25EC3B0ULL, 0xD021FF5CD13A2ED5ULL,
    0x40BDF15D4A672E32ULL, 0x011355146FD56395ULL, 0x5DB4832046F3D9E5ULL, 0x239F8B2D7FF719CCULL,
    0x05D1A1AE85B49AA1ULL, 0x679F848F6E8FC971ULL, 0x7449BBFF801FED0BULL, 0x7D11CDB1C3B7ADF0ULL,
    0x82C7709E781EB7CCULL, 0xF3218F1C9510786CULL, 0x331478F3AF51BBE6ULL, 0x4BB38DE5E7219443ULL,
    0xAA649C6EBCFD50FCULL, 0x8DBD98A352AFD40BULL, 0x87D2074B81D79217ULL, 0x19F3C751D3E92AE1ULL,
    0xB4AB30F062B19ABFULL, 0x7B0500AC42047AC4ULL, 0xC9452CA81A09D85DULL, 0x24AA6C514DA27500ULL,
    0x4C9F34427501B447ULL, 0x14A68FD73C910841ULL, 0xA71B9B83461CBD93ULL, 0x03488B95B0F1850FULL,
    0x637B2B34FF93C040ULL, 0x09D1BC9A3DD90A94ULL, 0x3575668334A1DD3BULL, 0x735E2B97A4C45A23ULL,
    0x18727070F1BD400BULL, 0x1FCBACD259BF02E7ULL, 0xD310A7C2CE9B6555ULL, 0xBF983FE0FE5D8244ULL,
    0x9F74D14F7454A824ULL, 0x51EBDC4AB9BA3035ULL, 0x5C82C505DB9AB0FAULL, 0xFCF7FE8A3430B241ULL,
    0x3253A729B9BA3DDEULL, 0x8C74C368081B3075ULL, 0xB9BC6C87167C33E7ULL, 0x7EF48F2B83024E20ULL,
    0x11D505D4C351BD7FULL, 0x6568FCA92C76A243ULL, 0x4DE0B0F40F32A7B8ULL, 0x96D693460CC37E5DULL,
    0x42E240CB63689F2FULL, 0x6D2BDCDAE2919661ULL, 0x42880B0236E4D951ULL, 0x5F0F4A5898171BB6ULL,
    0x39F890F579F92F88ULL, 0x93C5B5F47356388BULL, 0x63DC359D8D231B78ULL, 0xEC16CA8AEA98AD76ULL,
    0x5355F900C2A82DC7ULL, 0x07FB9F855A997142ULL, 0x5093417AA8A7ED5EULL, 0x7BCBC38DA25A7F3CULL,
    0x19FC8A768CF4B6D4ULL, 0x637A7780DECFC0D9ULL, 0x8249A47AEE0E41F7ULL, 0x79AD695501E7D1E8ULL,
    0x14ACBAF4777D5776ULL, 0xF145B6BECCDEA195ULL, 0xDABF2AC8201752FCULL, 0x24C3C94DF9C8D3F6ULL,
    0xBB6E2924F03912EAULL, 0x0CE26C0B95C980D9ULL, 0xA49CD132BFBF7CC4ULL, 0xE99D662AF4243939ULL,
    0x27E6AD7891165C3FULL, 0x8535F040B9744FF1ULL, 0x54B3F4FA5F40D873ULL, 0x72B12C32127FED2BULL,
    0xEE954D3C7B411F47ULL, 0x9A85AC909A24EAA1ULL, 0x70AC4CD9F04F21F5ULL, 0xF9B89D3E99A075C2ULL,
    0x87B3E2B2B5C907B1ULL, 0xA366E5B8C54F48B8ULL, 0xAE4A9346CC3F7CF2ULL, 0x1920C04D47267BBDULL,
    0x87BF02C6B49E2AE9ULL, 0x092237AC237F3859ULL, 0xFF07F64EF8ED14D0ULL, 0x8DE8DCA9F03CC54EULL,
    0x9C1633264DB49C89ULL, 0xB3F22C3D0B0B38EDULL, 0x390E5FB44D01144BULL, 0x5BFEA5B4712768E9ULL,
    0x1E1032911FA78984ULL, 0x9A74ACB964E78CB3ULL, 0x4F80F7A035DAFB04ULL, 0x6304D09A0B3738C4ULL,
    0x2171E64683023A08ULL, 0x5B9B63EB9CEFF80CULL, 0x506AACF489889342ULL, 0x1881AFC9A3A701D6ULL,
    0x6503080440750644ULL, 0xDFD395339CDBF4A7ULL, 0xEF927DBCF00C20F2ULL, 0x7B32F7D1E03680ECULL,
    0xB9FD7620E7316243ULL, 0x05A7E8A57DB91B77ULL, 0xB5889C6E15630A75ULL, 0x4A750A09CE9573F7ULL,
    0xCF464CEC899A2F8AULL, 0xF538639CE705B824ULL, 0x3C79A0FF5580EF7FULL, 0xEDE6C87F8477609DULL,
    0x799E81F05BC93F31ULL, 0x86536B8CF3428A8CULL, 0x97D7374C60087B73ULL, 0xA246637CFF328532ULL,
    0x043FCAE60CC0EBA0ULL, 0x920E449535DD359EULL, 0x70EB093B15B290CCULL, 0x73A1921916591CBDULL,
    0x56436C9FE1A1AA8DULL, 0xEFAC4B70633B8F81ULL, 0xBB215798D45DF7AFULL, 0x45F20042F24F1768ULL,
    0x930F80F4E8EB7462ULL, 0xFF6712FFCFD75EA1ULL, 0xAE623FD67468AA70ULL, 0xDD2C5BC84BC8D8FCULL,
    0x7EED120D54CF2DD9ULL, 0x22FE545401165F1CULL, 0xC91800E98FB99929ULL, 0x808BD68E6AC10365ULL,
    0xDEC468145B7605F6ULL, 0x1BEDE3A3AEF53302ULL, 0x43539603D6C55602ULL, 0xAA969B5C691CCB7AULL,
    0xA87832D392EFEE56ULL, 0x65942C7B3C7E11AEULL, 0xDED2D633CAD004F6ULL, 0x21F08570F420E565ULL,
    0xB415938D7DA94E3CULL, 0x91B859E59ECB6350ULL, 0x10CFF333E0ED804AULL, 0x28AED140BE0BB7DDULL,
    0xC5CC1D89724FA456ULL, 0x5648F680F11A2741ULL, 0x2D255069F0B7DAB3ULL, 0x9BC5A38EF729ABD4ULL,
    0xEF2F054308F6A2BCULL, 0xAF2042F5CC5C2858ULL, 0x480412BAB7F5BE2AULL, 0xAEF3AF4A563DFE43ULL,
    0x19AFE59AE451497FULL, 0x52593803DFF1E840ULL, 0xF4F076E65F2CE6F0ULL, 0x11379625747D5AF3ULL,
    0xBCE5D2248682C115ULL, 0x9DA4243DE836994FULL, 0x066F70B33FE09017ULL, 0x4DC4DE189B671A1CULL,
    0x51039AB7712457C3ULL, 0xC07A3F80C31FB4B4ULL, 0xB46EE9C5E64A6E7CULL, 0xB3819A42ABE61C87ULL,
    0x21A007933A522A20ULL, 0x2DF16F761598AA4FULL, 0x763C4A1371B368FDULL, 0xF793C46702E086A0ULL,
    0xD7288E012AEB8D31ULL, 0xDE336A2A4BC1C44BULL, 0x0BF692B38D079F23ULL, 0x2C604A7A177326B3ULL,
    0x4850E73E03EB6064ULL, 0xCFC447F1E53C8E1BULL, 0xB05CA3F564268D99ULL, 0x9AE182C8BC9474E8ULL,
    0xA4FC4BD4FC5558CAULL, 0xE755178D58FC4E76ULL, 0x69B97DB1A4C03DFEULL, 0xF9B5B7C4ACC67C96ULL,
    0xFC6A82D64B8655FBULL, 0x9C684CB6C4D24417ULL, 0x8EC97D2917456ED0ULL, 0x6703DF9D2924E97EULL,
    0xC547F57E42A7444EULL, 0x78E37644E7CAD29EULL, 0xFE9A44E9362F05FAULL, 0x08BD35CC38336615ULL,
    0x9315E5EB3A129ACEULL, 0x94061B871E04DF75ULL, 0xDF1D9F9D784BA010ULL, 0x3BBA57B68871B59DULL,
    0xD2B7ADEEDED1F73FULL, 0xF7A255D83BC373F8ULL, 0xD7F4F2448C0CEB81ULL, 0xD95BE88CD210FFA7ULL,
    0x336F52F8FF4728E7ULL, 0xA74049DAC312AC71ULL, 0xA2F61BB6E437FDB5ULL, 0x4F2A5CB07F6A35B3ULL,
    0x87D380BDA5BF7859ULL, 0x16B9F7E06C453A21ULL, 0x7BA2484C8A0FD54EULL, 0xF3A678CAD9A2E38CULL,
    0x39B0BF7DDE437BA2ULL, 0xFCAF55C1BF8A4424ULL, 0x18FCF680573FA594ULL, 0x4C0563B89F495AC3ULL,
    0x40E087931A00930DULL, 0x8CFFA9412EB642C1ULL, 0x68CA39053261169FULL, 0x7A1EE967D27579E2ULL,
    0x9D1D60E5076F5B6FULL, 0x3810E399B6F65BA2ULL, 0x32095B6D4AB5F9B1ULL, 0x35CAB62109DD038AULL,
    0xA90B24499FCFAFB1ULL, 0x77A225A07CC2C6BDULL, 0x513E5E634C70E331ULL, 0x4361C0CA3F692F12ULL,
    0xD941ACA44B20A45BULL, 0x528F7C8602C5807BULL, 0x52AB92BEB9613989ULL, 0x9D1DFA2EFC557F73ULL,
    0x722FF175F572C348ULL, 0x1D1260A51107FE97ULL, 0x7A249A57EC0C9BA2ULL, 0x04208FE9E8F7F2D6ULL,
    0x5A110C6058B920A0ULL, 0x0CD9A497658A5698ULL, 0x56FD23C8F9715A4CULL, 0x284C847B9D887AAEULL,
    0x04FEABFBBDB619CBULL, 0x742E1E651C60BA83ULL, 0x9A9632E65904AD3CULL, 0x881B82A13B51B9E2ULL,
    0x506E6744CD974924ULL, 0xB0183DB56FFC6A79ULL, 0x0ED9B915C66ED37EULL, 0x5E11E86D5873D484ULL,
    0xF678647E3519AC6EULL, 0x1B85D488D0F20CC5ULL, 0xDAB9FE6525D89021ULL, 0x0D151D86ADB73615ULL,
    0xA865A54EDCC0F019ULL, 0x93C42566AEF98FFBULL, 0x99E7AFEABE000731ULL, 0x48CBFF086DDF285AULL,
    0x7F9B6AF1EBF78BAFULL, 0x58627E1A149BBA21ULL, 0x2CD16E2ABD791E33ULL, 0xD363EFF5F0977996ULL,
    0x0CE2A38C344A6EEDULL, 0x1A804AADB9CFA741ULL, 0x907F30421D78C5DEULL, 0x501F65EDB3034D07ULL,
    0x37624AE5A48FA6E9ULL, 0x957BAF61700CFF4EULL, 0x3A6C27934E31188AULL, 0xD49503536ABCA345ULL,
    0x088E049589C432E0ULL, 0xF943AEE7FEBF21B8ULL, 0x6C3B8E3E336139D3ULL, 0x364F6FFA464EE52EULL,
    0xD60F6DCEDC314222ULL, 0x56963B0DCA418FC0ULL, 0x16F50EDF91E513AFULL, 0xEF1955914B609F93ULL,
    0x565601C0364E3228ULL, 0xECB53939887E8175ULL, 0xBAC7A9A18531294BULL, 0xB344C470397BBA52ULL,
    0x65D34954DAF3CEBDULL, 0xB4B81B3FA97511E2ULL, 0xB422061193D6F6A7ULL, 0x071582401C38434DULL,
    0x7A13F18BBEDC4FF5ULL, 0xBC4097B116C524D2ULL, 0x59B97885E2F2EA28ULL, 0x99170A5DC3115544ULL,
    0x6F423357E7C6A9F9ULL, 0x325928EE6E6F8794ULL, 0xD0E4366228B03343ULL, 0x565C31F7DE89EA27ULL,
    0x30F5611484119414ULL, 0xD873DB391292ED4FULL, 0x7BD94E1D8E17DEBCULL, 0xC7D9F16864A76E94ULL,
    0x947AE053EE56E63CULL, 0xC8C93882F9475F5FULL, 0x3A9BF55BA91F81CAULL, 0xD9A11FBB3D9808E4ULL,
    0x0FD22063EDC29FCAULL, 0xB3F256D8ACA0B0B9ULL, 0xB03031A8B4516E84ULL, 0x35DD37D5871448AFULL,
    0xE9F6082B05542E4EULL, 0xEBFAFA33D7254B59ULL, 0x9255ABB50D532280ULL, 0xB9AB4CE57F2D34F3ULL,
    0x693501D628297551ULL, 0xC62C58F97DD949BFULL, 0xCD454F8F19C5126AULL, 0xBBE83F4ECC2BDECBULL,
    0xDC842B7E2819E230ULL, 0xBA89142E007503B8ULL, 0xA3BC941D0A5061CBULL, 0xE9F6760E32CD8021ULL,
    0x09C7E552BC76492FULL, 0x852F54934DA55CC9ULL, 0x8107FCCF064FCF56ULL, 0x098954D51FFF6580ULL,
    0x23B70EDB1955C4BFULL, 0xC330DE426430F69DULL, 0x4715ED43E8A45C0AULL, 0xA8D7E4DAB780A08DULL,
    0x0572B974F03CE0BBULL, 0xB57D2E985E1419C7ULL, 0xE8D9ECBE2CF3D73FULL, 0x2FE4B17170E59750ULL,
    0x11317BA87905E790ULL, 0x7FBF21EC8A1F45ECULL, 0x1725CABFCB045B00ULL, 0x964E915CD5E2B207ULL,
    0x3E2B8BCBF016D66DULL, 0xBE7444E39328A0ACULL, 0xF85B2B4FBCDE44B7ULL, 0x49353FEA39BA63B1ULL,
    0x1DD01AAFCD53486AULL, 0x1FCA8A92FD719F85ULL, 0xFC7C95D827357AFAULL, 0x18A6A990C8B35EBDULL,
    0xCCCB7005C6B9C28DULL, 0x3BDBB92C43B17F26ULL, 0xAA70B5B4F89695A2ULL, 0xE94C39A54A98307FULL,
    0xB7A0B174CFF6F36EULL, 0xD4DBA84729AF48ADULL, 0x2E18BC1AD9704A68ULL, 0x2DE0966DAF2F8B1CULL,
    0xB9C11D5B1E43A07EULL, 0x64972D68DEE33360ULL, 0x94628D38D0C20584ULL, 0xDBC0D2B6AB90A559ULL,
    0xD2733C4335C6A72FULL, 0x7E75D99D94A70F4DULL, 0x6CED1983376FA72BULL, 0x97FCAACBF030BC24ULL,
    0x7B77497B32503B12ULL, 0x8547EDDFB81CCB94ULL, 0x79999CDFF70902CBULL, 0xCFFE1939438E9B24ULL,
    0x829626E3892D95D7ULL, 0x92FAE24291F2B3F1ULL, 0x63E22C147B9C3403ULL, 0xC678B6D860284A1CULL,
    0x5873888850659AE7ULL, 0x0981DCD296A8736DULL, 0x9F65789A6509A440ULL, 0x9FF38FED72E9052FULL,
    0xE479EE5B9930578CULL, 0xE7F28ECD2D49EECDULL, 0x56C074A581EA17FEULL, 0x5544F7D774B14AEFULL,
    0x7B3F0195FC6F290FULL, 0x12153635B2C0CF57ULL, 0x7F5126DBBA5E0CA7ULL, 0x7A76956C3EAFB413ULL,
    0x3D5774A11D31AB39ULL, 0x8A1B083821F40CB4ULL, 0x7B4A38E32537DF62ULL, 0x950113646D1D6E03ULL,
    0x4DA8979A0041E8A9ULL, 0x3BC36E078F7515D7ULL, 0x5D0A12F27AD310D1ULL, 0x7F9D1A2E1EBE1327ULL,
    0xDA3A361B1C5157B1ULL, 0xDCDD7D20903D0C25ULL, 0x36833336D068F707ULL, 0xCE68341F79893389ULL,
    0xAB9090168DD05F34ULL, 0x43954B3252DC25E5ULL, 0xB438C2B67F98E5E9ULL, 0x10DCD78E3851A492ULL,
    0xDBC27AB5447822BFULL, 0x9B3CDB65F82CA382ULL, 0xB67B7896167B4C84ULL, 0xBFCED1B0048EAC50ULL,
    0xA9119B60369FFEBDULL, 0x1FFF7AC80904BF45ULL, 0xAC12FB171817EEE7ULL, 0xAF08DA9177DDA93DULL,
    0x1B0CAB936E65C744ULL, 0xB559EB1D04E5E932ULL, 0xC37B45B3F8D6F2BAULL, 0xC3A9DC228CAAC9E9ULL,
    0xF3B8B6675A6507FFULL, 0x9FC477DE4ED681DAULL, 0x67378D8ECCEF96CBULL, 0x6DD856D94D259236ULL,
    0xA319CE15B0B4DB31ULL, 0x073973751F12DD5EULL, 0x8A8E849EB32781A5ULL, 0xE1925C71285279F5ULL,
    0x74C04BF1790C0EFEULL, 0x4DDA48153C94938AULL, 0x9D266D6A1CC0542CULL, 0x7440FB816508C4FEULL,
    0x13328503DF48229FULL, 0xD6BF7BAEE43CAC40ULL, 0x4838D65F6EF6748FULL, 0x1E152328F3318DEAULL,
    0x8F8419A348F296BFULL, 0x72C8834A5957B511ULL, 0xD7A023A73260B45CULL, 0x94EBC8ABCFB56DAEULL,
    0x9FC10D0F989993E0ULL, 0xDE68A2355B93CAE6ULL, 0xA44CFE79AE538BBEULL, 0x9D1D84FCCE371425ULL,
    0x51D2B1AB2DDFB636ULL, 0x2FD7E4B9E72CD38CULL, 0x65CA5B96B7552210ULL, 0xDD69A0D8AB3B546DULL,
    0x604D51B25FBF70E2ULL, 0x73AA8A564FB7AC9EULL, 0x1A8C1E992B941148ULL, 0xAAC40A2703D9BEA0ULL,
    0x764DBEAE7FA4F3A6ULL, 0x1E99B96E70A9BE8BULL, 0x2C5E9DEB57EF4743ULL, 0x3A938FEE32D29981ULL,
    0x26E6DB8FFDF5ADFEULL, 0x469356C504EC9F9DULL, 0xC8763C5B08D1908CULL, 0x3F6C6AF859D80055ULL,
    0x7F7CC39420A3A545ULL, 0x9BFB227EBDF4C5CEULL, 0x89039D79D6FC5C5CULL, 0x8FE88B57305E2AB6ULL,
    0xA09E8C8C35AB96DEULL, 0xFA7E393983325753ULL, 0xD6B6D0ECC617C699ULL, 0xDFEA21EA9E7557E3ULL,
    0xB67C1FA481680AF8ULL, 0xCA1E3785A9E724E5ULL, 0x1CFC8BED0D681639ULL, 0xD18D8549D140CAEAULL,
    0x4ED0FE7E9DC91335ULL, 0xE4DBF0634473F5D2ULL, 0x1761F93A44D5AEFEULL, 0x53898E4C3910DA55ULL,
    0x734DE8181F6EC39AULL, 0x2680B122BAA28D97ULL, 0x298AF231C85BAFABULL, 0x7983EED3740847D5ULL,
    0x66C1A2A1A60CD889ULL, 0x9E17E49642A3E4C1ULL, 0xEDB454E7BADC0805ULL, 0x50B704CAB602C329ULL,
    0x4CC317FB9CDDD023ULL, 0x66B4835D9EAFEA22ULL, 0x219B97E26FFC81BDULL, 0x261E4E4C0A333A9DULL,
    0x1FE2CCA76517DB90ULL, 0xD7504DFA8816EDBBULL, 0xB9571FA04DC089C8ULL, 0x1DDC0325259B27DEULL,
    0xCF3F4688801EB9AAULL, 0xF4F5D05C10CAB243ULL, 0x38B6525C21A42B0EULL, 0x36F60E2BA4FA6800ULL,
    0xEB3593803173E0CEULL, 0x9C4CD6257C5A3603ULL, 0xAF0C317D32ADAA8AULL, 0x258E5A80C7204C4BULL,
    0x8B889D624D44885DULL, 0xF4D14597E660F855ULL, 0xD4347F66EC8941C3ULL, 0xE699ED85B0DFB40DULL,
    0x2472F6207C2D0484ULL, 0xC2A1E7B5B459AEB5ULL, 0xAB4F6451CC1D45ECULL, 0x63767572AE3D6174ULL,
    0xA59E0BD101731A28ULL, 0x116D0016CB948F09ULL, 0x2CF9C8CA052F6E9FULL, 0x0B090A7560A968E3ULL,
    0xABEEDDB2DDE06FF1ULL, 0x58EFC10B06A2068DULL, 0xC6E57A78FBD986E0ULL, 0x2EAB8CA63CE802D7ULL,
    0x14A195640116F336ULL, 0x7C0828DD624EC390ULL, 0xD74BBE77E6116AC7ULL, 0x804456AF10F5FB53ULL,
    0xEBE9EA2ADF4321C7ULL, 0x03219A39EE587A30ULL, 0x49787FEF17AF9924ULL, 0xA1E9300CD8520548ULL,
    0x5B45E522E4B1B4EFULL, 0xB49C3B3995091A36ULL, 0xD4490AD526F14431ULL, 0x12A8F216AF9418C2ULL,
    0x001F837CC7350524ULL, 0x1877B51E57A764D5ULL, 0xA2853B80F17F58EEULL, 0x993E1DE72D36D310ULL,
    0xB3598080CE64A656ULL, 0x252F59CF0D9F04BBULL, 0xD23C8E176D113600ULL, 0x1BDA0492E7E4586EULL,
    0x21E0BD5026C619BFULL, 0x3B097ADAF088F94EULL, 0x8D14DEDB30BE846EULL, 0xF95CFFA23AF5F6F4ULL,
    0x3871700761B3F743ULL, 0xCA672B91E9E4FA16ULL, 0x64C8E531BFF53B55ULL, 0x241260ED4AD1E87DULL,
    0x106C09B972D2E822ULL, 0x7FBA195410E5CA30ULL, 0x7884D9BC6CB569D8ULL, 0x0647DFEDCD894A29ULL,
    0x63573FF03E224774ULL, 0x4FC8E9560F91B123ULL, 0x1DB956E450275779ULL, 0xB8D91274B9E9D4FBULL,
    0xA2EBEE47E2FBFCE1ULL, 0xD9F1F30CCD97FB09ULL, 0xEFED53D75FD64E6BULL, 0x2E6D02C36017F67FULL,
    0xA9AA4D20DB084E9BULL, 0xB64BE8D8B25396C1ULL, 0x70CB6AF7C2D5BCF0ULL, 0x98F076A4F7A2322EULL,
    0xBF84470805E69B5FULL, 0x94C3251F06F90CF3ULL, 0x3E003E616A6591E9ULL, 0xB925A6CD0421AFF3ULL,
    0x61BDD1307C66E300ULL, 0xBF8D5108E27E0D48ULL, 0x240AB57A8B888B20ULL, 0xFC87614BAF287E07ULL,
    0xEF02CDD06FFDB432ULL, 0xA1082C0466DF6C0AULL, 0x8215E577001332C8ULL, 0xD39BB9C3A48DB6CFULL,
    0x2738259634305C14ULL, 0x61CF4F94C97DF93DULL, 0x1B6BACA2AE4E125BULL, 0x758F450C88572E0BULL,
    0x959F587D507A8359ULL, 0xB063E962E045F54DULL, 0x60E8ED72C0DFF5D1ULL, 0x7B64978555326F9FULL,
    0xFD080D236DA814BAULL, 0x8C90FD9B083F4558ULL, 0x106F72FE81E2C590ULL, 0x7976033A39F7D952ULL,
    0xA4EC0132764CA04BULL, 0x733EA705FAE4FA77ULL, 0xB4D8F77BC3E56167ULL, 0x9E21F4F903B33FD9ULL,
    0x9D765E419FB69F6DULL, 0xD30C088BA61EA5EFULL, 0x5D94337FBFAF7F5BULL, 0x1A4E4822EB4D7A59ULL,
    0x6FFE73E81B637FB3ULL, 0xDDF957BC36D8B9CAULL, 0x64D0E29EEA8838B3ULL, 0x08DD9BDFD96B9F63ULL,
    0x087E79E5A57D1D13ULL, 0xE328E230E3E2B3FBULL, 0x1C2559E30F0946BEULL, 0x720BF5F26F4D2EAAULL,
    0xB0774D261CC609DBULL, 0x443F64EC5A371195ULL, 0x4112CF68649A260EULL, 0xD813F2FAB7F5C5CAULL,
    0x660D3257380841EEULL, 0x59AC2C7873F910A3ULL, 0xE846963877671A17ULL, 0x93B633ABFA3469F8ULL,
    0xC0C0F5A60EF4CDCFULL, 0xCAF21ECD4377B28CULL, 0x57277707199B8175ULL, 0x506C11B9D90E8B1DULL,
    0xD83CC2687A19255FULL, 0x4A29C6465A314CD1ULL, 0xED2DF21216235097ULL, 0xB5635C95FF7296E2ULL,
    0x22AF003AB672E811ULL, 0x52E762596BF68235ULL, 0x9AEBA33AC6ECC6B0ULL, 0x944F6DE09134DFB6ULL,
    0x6C47BEC883A7DE39ULL, 0x6AD047C430A12104ULL, 0xA5B1CFDBA0AB4067ULL, 0x7C45D833AFF07862ULL,
    0x5092EF950A16DA0BULL, 0x9338E69C052B8E7BULL, 0x455A4B4CFE30E3F5ULL, 0x6B02E63195AD0CF8ULL,
    0x6B17B224BAD6BF27ULL, 0xD1E0CCD25BB9C169ULL, 0xDE0C89A556B9AE70ULL, 0x50065E535A213CF6ULL,
    0x9C1169FA2777B874ULL, 0x78EDEFD694AF1EEDULL, 0x6DC93D9526A50E68ULL, 0xEE97F453F06791EDULL,
    0x32AB0EDB696703D3ULL, 0x3A6853C7E70757A7ULL, 0x31865CED6120F37DULL, 0x67FEF95D92607890ULL,
    0x1F2B1D1F15F6DC9CULL, 0xB69E38A8965C6B65ULL, 0xAA9119FF184CCCF4ULL, 0xF43C732873F24C13ULL,
    0xFB4A3D794A9A80D2ULL, 0x3550C2321FD6109CULL, 0x371F77E76BB8417EULL, 0x6BFA9AAE5EC05779ULL,
    0xCD04F3FF001A4778ULL, 0xE3273522064480CAULL, 0x9F91508BFFCFC14AULL, 0x049A7F41061A9E60ULL,
    0xFCB6BE43A9F2FE9BULL, 0x08DE8A1C7797DA9BULL, 0x8F9887E6078735A1ULL, 0xB5B4071DBFC73A66ULL,
    0x230E343DFBA08D33ULL, 0x43ED7F5A0FAE657DULL, 0x3A88A0FBBCB05C63ULL, 0x21874B8B4D2DBC4FULL,
    0x1BDEA12E35F6A8C9ULL, 0x53C065C6C8E63528ULL, 0xE34A1D250E7A8D6BULL, 0xD6B04D3B7651DD7EULL,
    0x5E90277E7CB39E2DULL, 0x2C046F22062DC67DULL, 0xB10BB459132D0A26ULL, 0x3FA9DDFB67E2F199ULL,
    0x0E09B88E1914F7AFULL, 0x10E8B35AF3EEAB37ULL, 0x9EEDECA8E272B933ULL, 0xD4C718BC4AE8AE5FULL,
    0x81536D601170FC20ULL, 0x91B534F885818A06ULL, 0xEC8177F83F900978ULL, 0x190E714FADA5156EULL,
    0xB592BF39B0364963ULL, 0x89C350C893AE7DC1ULL, 0xAC042E70F8B383F2ULL, 0xB49B52E587A1EE60ULL,
    0xFB152FE3FF26DA89ULL, 0x3E666E6F69AE2C15ULL, 0x3B544EBE544C19F9ULL, 0xE805A1E290CF2456ULL,
    0x24B33C9D7ED25117ULL, 0xE74733427B72F0C1ULL, 0x0A804D18B7097475ULL, 0x57E3306D881EDB4FULL,
    0x4AE7D6A36EB5DBCBULL, 0x2D8D5432157064C8ULL, 0xD1E649DE1E7F268BULL, 0x8A328A1CEDFE552CULL,
    0x07A3AEC79624C7DAULL, 0x84547DDC3E203C94ULL, 0x990A98FD5071D263ULL, 0x1A4FF12616EEFC89ULL,
    0xF6F7FD1431714200ULL, 0x30C05B1BA332F41CULL, 0x8D2636B81555A786ULL, 0x46C9FEB55D120902ULL,
    0xCCEC0A73B49C9921ULL, 0x4E9D2827355FC492ULL, 0x19EBB029435DCB0FULL, 0x4659D2B743848A2CULL,
    0x963EF2C96B33BE31ULL, 0x74F85198B05A2E7DULL, 0x5A0F544DD2B1FB18ULL, 0x03727073C2E134B1ULL,
    0xC7F6AA2DE59AEA61ULL, 0x352787BAA0D7C22FULL, 0x9853EAB63B5E0B35ULL, 0xABBDCDD7ED5C0860ULL,
    0xCF05DAF5AC8D77B0ULL, 0x49CAD48CEBF4A71EULL, 0x7A4C10EC2158C4A6ULL, 0xD9E92AA246BF719EULL,
    0x13AE978D09FE5557ULL, 0x730499AF921549FFULL, 0x4E4B705B92903BA4ULL, 0xFF577222C14F0A3AULL,
    0x55B6344CF97AAFAEULL, 0xB862225B055B6960ULL, 0xCAC09AFBDDD2CDB4ULL, 0xDAF8E9829FE96B5FULL,
    0xB5FDFC5D3132C498ULL, 0x310CB380DB6F7503ULL, 0xE87FBB46217A360EULL, 0x2102AE466EBB1148ULL,
    0xF8549E1A3AA5E00DULL, 0x07A69AFDCC42261AULL, 0xC4C118BFE78FEAAEULL, 0xF9F4892ED96BD438ULL,
    0x1AF3DBE25D8F45DAULL, 0xF5B4B0B0D2DEEEB4ULL, 0x962ACEEFA82E1C84ULL, 0x046E3ECAAF453CE9ULL,
    0xF05D129681949A4CULL, 0x964781CE734B3C84ULL, 0x9C2ED44081CE5FBDULL, 0x522E23F3925E319EULL,
    0x177E00F9FC32F791ULL, 0x2BC60A63A6F3B3F2ULL, 0x222BBFAE61725606ULL, 0x486289DDCC3D6780ULL,
    0x7DC7785B8EFDFC80ULL, 0x8AF38731C02BA980ULL, 0x1FAB64EA29A2DDF7ULL, 0xE4D9429322CD065AULL,
    0x9DA058C67844F20CULL, 0x24C0E332B70019B0ULL, 0x233003B5A6CFE6ADULL, 0xD586BD01C5C217F6ULL,
    0x5E5637885F29BC2BULL, 0x7EBA726D8C94094BULL, 0x0A56A5F0BFE39272ULL, 0xD79476A84EE20D06ULL,
    0x9E4C1269BAA4BF37ULL, 0x17EFEE45B0DEE640ULL, 0x1D95B0A5FCF90BC6ULL, 0x93CBE0B699C2585DULL,
    0x65FA4F227A2B6D79ULL, 0xD5F9E858292504D5ULL, 0xC2B5A03F71471A6FULL, 0x59300222B4561E00ULL,
    0xCE2F8642CA0712DCULL, 0x7CA9723FBB2E8988ULL, 0x2785338347F2BA08ULL, 0xC61BB3A141E50E8CULL,
    0x150F361DAB9DEC26ULL, 0x9F6A419D382595F4ULL, 0x64A53DC924FE7AC9ULL, 0x142DE49FFF7A7C3DULL,
    0x0C335248857FA9E7ULL, 0x0A9C32D5EAE45305ULL, 0xE6C42178C4BBB92EULL, 0x71F1CE2490D20B07ULL,
    0xF1BCC3D275AFE51AULL, 0xE728E8C83C334074ULL, 0x96FBF83A12884624ULL, 0x81A1549FD6573DA5ULL,
    0x5FA7867CAF35E149ULL, 0x56986E2EF3ED091BULL, 0x917F1DD5F8886C61ULL, 0xD20D8C88C8FFE65FULL,
    0x31D71DCE64B2C310ULL, 0xF165B587DF898190ULL, 0xA57E6339DD2CF3A0ULL, 0x1EF6E6DBB1961EC9ULL,
    0x70CC73D90BC26E24ULL, 0xE21A6B35DF0C3AD7ULL, 0x003A93D8B2806962ULL, 0x1C99DED33CB890A1ULL,
    0xCF3145DE0ADD4289ULL, 0xD0E4427A5514FB72ULL, 0x77C621CC9FB3A483ULL, 0x67A34DAC4356550BULL,
    0xF8D626AAAF278509ULL,
};

namespace
{

// Squares count from a1 = 0 along the rows to h8 = 63, so the low three bits hold the file and the
// next three the row. Square 28, for example, gives file 4 and row 3, which is e4. The arguments
// must be real squares: -1, the mark for no en-passant square, would yield file 7.
inline int file_of_sq(int sq)
{
    return sq & 7;
}
inline int row_of_sq(int sq)
{
    return sq >> 3;
}
// The reverse of the two helpers above, without a range check. Off-board coordinates wrap to a
// wrong square instead of failing: file 8 on row 0 gives 8, which is a2. That is why the step
// loops ask on_board first.
inline int square_at_fr(int file, int row)
{
    return file + 8 * row;
}
inline int on_board(int file, int row)
{
    return file >= 0 && file < 8 && row >= 0 && row < 8;
}
// The low three bits hold the kind, from 1 for a pawn to 6 for a king, in the order of
// piece_letters. An empty square is 0 and gives kind 0, which matches none of the piece kinds.
inline int kind_of(int piece)
{
    return piece & 7;
}
// Yields the colour bit itself rather than 1, so that pg_make and pg_book_move can OR the result
// onto a kind to build a piece of the same colour. Compare it with 0 before testing it against a
// flag.
inline int is_black(int piece)
{
    return piece & PG_BLACK;
}
// False for an empty square, so "not own" means empty or enemy. The generator uses that for
// knights, kings and sliders, while pawn captures must also test that the square is occupied.
inline int own_piece(const pg_position_s* pos, int piece)
{
    return piece && (is_black(piece) != 0) == (pos->white_to_move == 0);
}

// Steps are written as file and row differences instead of square offsets, so on_board can catch a
// step over the edge. A plain offset of +17 from h1 would land on a4 instead of leaving the board.
const int knight_steps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
const int king_steps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
// Rook and bishop directions are kept apart so that the queen can be handled by walking both
// tables. attacked and pseudo_moves pick between them with the same line index, 0 for rook lines
// and 1 for diagonals.
const int rook_steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int bishop_steps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Whether square sq is attacked by the pieces of Black (by_black = 1) or White.
int attacked(const pg_position_s* pos, int sq, int by_black)
{
    // The search runs outwards from the target: a piece attacks sq if the same kind of piece
    // standing on sq could reach it. What stands on sq itself is not looked at, so empty squares
    // can be tested too, as castling needs.
    const int f = file_of_sq(sq), r = row_of_sq(sq);
    const int colour = by_black ? PG_BLACK : 0;
    // Pawns capture towards the other side: a white attacker stands one row lower.
    int pawn_row = by_black ? r + 1 : r - 1;
    // df takes the values -1 and +1, the two neighbouring files. For e4 (file 4, row 3) attacked
    // by White the squares tested are d3 and f3; for an attack by Black they are d5 and f5.
    for (int df = -1; df <= 1; df += 2)
        if (on_board(f + df, pawn_row) &&
            pos->squares[square_at_fr(f + df, pawn_row)] == (PG_PAWN | colour))
            return 1;
    for (const auto& s : knight_steps)
        if (on_board(f + s[0], r + s[1]) &&
            pos->squares[square_at_fr(f + s[0], r + s[1])] == (PG_KNIGHT | colour))
            return 1;
    // The enemy king counts as an attacker like the other pieces. This is what keeps the two kings
    // apart when pg_legal_moves filters the moves.
    for (const auto& s : king_steps)
        if (on_board(f + s[0], r + s[1]) &&
            pos->squares[square_at_fr(f + s[0], r + s[1])] == (PG_KING | colour))
            return 1;
    // Two passes: rook lines, where a rook or queen attacks, then diagonals, where a bishop or
    // queen does. The queen is tested in both passes and so needs no table of its own.
    for (int line = 0; line < 2; line++) {
        const int(*steps)[2] = line ? bishop_steps : rook_steps;
        int slider = line ? PG_BISHOP : PG_ROOK;
        for (int d = 0; d < 4; d++) {
            int ff = f + steps[d][0], rr = r + steps[d][1];
            while (on_board(ff, rr)) {
                int p = pos->squares[square_at_fr(ff, rr)];
                // The first piece met decides the direction. If it is a fitting slider of the
                // attacking colour the square is attacked; otherwise it blocks whatever stands
                // behind it, whichever side it belongs to.
                if (p) {
                    if (p == (slider | colour) || p == (PG_QUEEN | colour))
                        return 1;
                    break;
                }
                ff += steps[d][0];
                rr += steps[d][1];
            }
        }
    }
    return 0;
}

// Scans from a1 and returns the first king of that colour, or -1 if there is none. pg_read_fen
// insists on one king per side, but callers still test for -1 because the result is used as a
// square.
int king_square(const pg_position_s* pos, int black)
{
    for (int sq = 0; sq < 64; sq++)
        if (pos->squares[sq] == (PG_KING | (black ? PG_BLACK : 0)))
            return sq;
    return -1;
}

// A full list drops the move without a signal and leaves the count as it was, so the arrays of
// PG_MAX_MOVES entries cannot be overrun. The four values are narrowed to bytes, which squares up
// to 63 and piece kinds fit.
void add_move(pg_move_s* list, int* n, int from, int to, int promo, int castle)
{
    if (*n < PG_MAX_MOVES)
        list[(*n)++] = pg_move_s{(uint8_t)from, (uint8_t)to, (uint8_t)promo, (uint8_t)castle};
}

// Lists the moves of the side to move by how the pieces move, including those that leave the own
// king attacked; pg_legal_moves sorts these out afterwards. Moves come in the order of their
// from-squares, with castling at the end. The list needs room for PG_MAX_MOVES entries.
int pseudo_moves(const pg_position_s* pos, pg_move_s* list)
{
    int n = 0;
    const int black = !pos->white_to_move;
    const int forward = black ? -1 : 1;
    const int start_row = black ? 6 : 1, last_row = black ? 0 : 7;
    for (int sq = 0; sq < 64; sq++) {
        int p = pos->squares[sq];
        if (!own_piece(pos, p))
            continue;
        const int f = file_of_sq(sq), r = row_of_sq(sq);
        switch (kind_of(p)) {
        case PG_PAWN: {
            // A pawn on the last row, which pg_read_fen does not refuse, would step off the board.
            // The test on the next line makes such a pawn produce no moves instead of reading
            // outside the squares array.
            int r1 = r + forward;
            if (!on_board(f, r1))
                break;
            // Slot 0 is for the single step and slots 1 and 2 for the captures to the left and
            // right; -1 marks a move that is not possible. Collecting them first lets one loop
            // below handle promotion for the three cases.
            int targets[3] = {-1, -1, -1};
            if (!pos->squares[square_at_fr(f, r1)]) {
                targets[0] = square_at_fr(f, r1);
                // Nested in the test of the square in front, so the double step needs both squares
                // empty. It goes straight to the list, because a pawn coming from its start row
                // cannot reach the last row in two steps.
                if (r == start_row && !pos->squares[square_at_fr(f, r1 + forward)])
                    add_move(list, &n, sq, square_at_fr(f, r1 + forward), 0, 0);
            }
            for (int df = -1, i = 1; df <= 1; df += 2, i++) {
                if (!on_board(f + df, r1))
                    continue;
                int to = square_at_fr(f + df, r1);
                int q = pos->squares[to];
                // A diagonal step needs an enemy piece, or the en-passant square, which is empty.
                // When there is no en-passant square the field is -1, which equals no target.
                if ((q && !own_piece(pos, q)) || to == pos->ep_square)
                    targets[i] = to;
            }
            for (int to : targets) {
                if (to < 0)
                    continue;
                // Reaching the last row gives four moves, one per piece. The loop counts down from
                // queen to knight and relies on these kinds being consecutive numbers: 5, 4, 3, 2.
                // A plain pawn move to the last row is not generated.
                if (row_of_sq(to) == last_row) {
                    for (int promo = PG_QUEEN; promo >= PG_KNIGHT; promo--)
                        add_move(list, &n, sq, to, promo, 0);
                } else {
                    add_move(list, &n, sq, to, 0, 0);
                }
            }
            break;
        }
        case PG_KNIGHT:
        case PG_KING: {
            const int(*steps)[2] = kind_of(p) == PG_KNIGHT ? knight_steps : king_steps;
            for (int d = 0; d < 8; d++) {
                int ff = f + steps[d][0], rr = r + steps[d][1];
                if (!on_board(ff, rr))
                    continue;
                int q = pos->squares[square_at_fr(ff, rr)];
                // Covers both the quiet move and the capture, since an empty square is not an own
                // piece either. Whether a king steps into an attack is left to pg_legal_moves.
                if (!own_piece(pos, q))
                    add_move(list, &n, sq, square_at_fr(ff, rr), 0, 0);
            }
            break;
        }
        default: {
            // Bishop, rook and queen share this branch. A bishop skips the pass over rook lines, a
            // rook skips the diagonals, and a queen takes both.
            int kind = kind_of(p);
            for (int line = 0; line < 2; line++) {
                if ((line == 0 && kind == PG_BISHOP) || (line == 1 && kind == PG_ROOK))
                    continue;
                const int(*steps)[2] = line ? bishop_steps : rook_steps;
                for (int d = 0; d < 4; d++) {
                    int ff = f + steps[d][0], rr = r + steps[d][1];
                    while (on_board(ff, rr)) {
                        int q = pos->squares[square_at_fr(ff, rr)];
                        // The order of the two stops matters: an own piece ends the line before
                        // its square is added, an enemy piece ends it afterwards, so that the
                        // capture is listed but nothing behind it.
                        if (own_piece(pos, q))
                            break;
                        add_move(list, &n, sq, square_at_fr(ff, rr), 0, 0);
                        if (q)
                            break;
                        ff += steps[d][0];
                        rr += steps[d][1];
                    }
                }
            }
            break;
        }
        }
    }

    // Castling: the right, empty squares between king and rook, and a king that neither
    // stands in, passes through nor lands in check.
    const int row = black ? 7 : 0;
    // e is the king's home square, 4 for White and 60 for Black. The presence of king and rook is
    // not tested here: a set right must already mean that they are at home, which pg_read_fen and
    // pg_make ensure through castle_in_place.
    const int e = square_at_fr(4, row);
    const int short_right = black ? PG_BLACK_SHORT : PG_WHITE_SHORT;
    const int long_right = black ? PG_BLACK_LONG : PG_WHITE_LONG;
    // The king's own square is tested once for both sides, and only while a right is left, which
    // saves the attack search in positions where castling is over. The attacker's colour is the
    // opposite of the mover's, hence !black.
    if ((pos->castle & (short_right | long_right)) && !attacked(pos, e, !black)) {
        if ((pos->castle & short_right) && !pos->squares[e + 1] && !pos->squares[e + 2] &&
            !attacked(pos, e + 1, !black) && !attacked(pos, e + 2, !black))
            add_move(list, &n, e, e + 2, 0, 1);
        // On the long side three squares must be empty but only two free of attack. The king goes
        // from e to c, so an attack on the b-file square, which only the rook crosses, does not
        // prevent castling.
        if ((pos->castle & long_right) && !pos->squares[e - 1] && !pos->squares[e - 2] &&
            !pos->squares[e - 3] && !attacked(pos, e - 1, !black) && !attacked(pos, e - 2, !black))
            add_move(list, &n, e, e - 2, 0, 1);
    }
    return n;
}

// Rights that the king and rook on their squares still stand for.
int castle_in_place(const pg_position_s* pos, int castle)
{
    // Rights are only cleared here, never added, so a rook that returns to its corner does not
    // bring one back. The squares are a1 = 0, e1 = 4, h1 = 7, a8 = 56, e8 = 60 and h8 = 63; a
    // displaced king costs both of its side's rights.
    const uint8_t* s = pos->squares;
    if (s[4] != PG_KING || s[7] != PG_ROOK)
        castle &= ~PG_WHITE_SHORT;
    if (s[4] != PG_KING || s[0] != PG_ROOK)
        castle &= ~PG_WHITE_LONG;
    if (s[60] != (PG_KING | PG_BLACK) || s[63] != (PG_ROOK | PG_BLACK))
        castle &= ~PG_BLACK_SHORT;
    if (s[60] != (PG_KING | PG_BLACK) || s[56] != (PG_ROOK | PG_BLACK))
        castle &= ~PG_BLACK_LONG;
    return castle;
}

// Indexed by piece kind. The blank fills index 0, the empty square, so that the pawn lands on 1
// and the king on 6.
const char piece_letters[] = " PNBRQK";

// Puts the number together with the most significant byte first, whatever the byte order of the
// machine: 0x12 followed by 0x34 gives 0x1234. At most 8 bytes fit the result.
inline uint64_t read_be(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++)
        v = v << 8 | p[i];
    return v;
}

// Fills the field from its last byte backwards, taking the lowest eight bits each time. Bits of v
// above the given width are dropped.
inline void write_be(unsigned char* p, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--) {
        p[i] = (unsigned char)(v & 0xff);
        v >>= 8;
    }
}

} // namespace

// Returns 1 for a usable position and 0 otherwise; after a 0 the position may be partly filled and
// must not be used. Only the placement is required. Without the later fields White is to move,
// with no castling rights and no en-passant square. The move counters at the end are not read.
int pg_read_fen(const char* fen, pg_position_s* pos)
{
    // Zero means an empty square and no castling rights, but as a square it is a1, so the
    // en-passant field has to be set to -1 separately.
    memset(pos, 0, sizeof *pos);
    pos->ep_square = -1;
    const char* p = fen;
    while (*p == ' ')
        p++;
    // 1. Placement from a8.
    int file = 0, row = 7;
    for (; *p && *p != ' '; p++) {
        char c = *p;
        // A row may end only when its eight files are filled, and no slash may follow the first
        // rank. Both tests keep row from dropping below 0 and refuse rows that are too short.
        if (c == '/') {
            if (file != 8 || row == 0)
                return 0;
            file = 0;
            row--;
            continue;
        }
        // A digit skips that many empty squares, which the memset has already prepared. "4P3" runs
        // 4, 5, 8 and is complete, while "4P4" reaches 9 and is refused.
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8)
                return 0;
            continue;
        }
        // The loop condition has already excluded the terminating zero, which strchr would
        // otherwise find at the end of the letters. The test for file 8 refuses a ninth piece
        // before anything is stored outside the row.
        const char* letter = strchr("PNBRQKpnbrqk", c);
        if (!letter || file >= 8)
            return 0;
        // The letters stand in the order of the piece kinds, White's six before Black's. "n" has
        // index 7, so 7 % 6 + 1 = 2 is a knight, and 7 >= 6 adds the black bit.
        int index = (int)(letter - "PNBRQKpnbrqk");
        pos->squares[square_at_fr(file, row)] =
            (uint8_t)((index % 6 + 1) | (index >= 6 ? PG_BLACK : 0));
        file++;
    }
    // The placement must end exactly at the end of the first rank; a text with too few rows stops
    // here with row still above 0.
    if (row != 0 || file != 8)
        return 0;
    // 2. Side to move.
    while (*p == ' ')
        p++;
    // Anything but "b" counts as White to move, a missing field included. The step that follows is
    // guarded so that p does not pass the end of the string.
    pos->white_to_move = *p != 'b';
    if (*p)
        p++;
    // 3. Castling.
    while (*p == ' ')
        p++;
    for (; *p && *p != ' '; p++) {
        switch (*p) {
        case 'K':
            pos->castle |= PG_WHITE_SHORT;
            break;
        case 'Q':
            pos->castle |= PG_WHITE_LONG;
            break;
        case 'k':
            pos->castle |= PG_BLACK_SHORT;
            break;
        case 'q':
            pos->castle |= PG_BLACK_LONG;
            break;
        default:
            break;
        }
    }
    // Rights claimed by the text but contradicted by the placement are removed, not treated as an
    // error. The castling code in pseudo_moves depends on this.
    pos->castle = castle_in_place(pos, pos->castle);
    // 4. En passant: kept only on the row behind a pawn that can have made the double step.
    while (*p == ' ')
        p++;
    if (p[0] >= 'a' && p[0] <= 'h' && (p[1] == '3' || p[1] == '6')) {
        // For "e3" the skipped square is 20 and the pawn must be a white one on e4, 20 + 8 = 28,
        // with Black to move. For "e6" it is a black one on e5, 44 - 8 = 36, with White to move. A
        // field that does not fit is ignored and the position stays valid.
        int ep = square_at_fr(p[0] - 'a', p[1] - '1');
        int pushed = p[1] == '6' ? ep - 8 : ep + 8;
        int pawn = p[1] == '6' ? (PG_PAWN | PG_BLACK) : PG_PAWN;
        if (pos->squares[pushed] == pawn && !pos->squares[ep] &&
            (p[1] == '6') == (pos->white_to_move != 0))
            pos->ep_square = ep;
    }
    // 5. One king per side.
    int kings[2] = {0, 0};
    for (int sq = 0; sq < 64; sq++)
        if (kind_of(pos->squares[sq]) == PG_KING)
            kings[is_black(pos->squares[sq]) ? 1 : 0]++;
    // Exactly one king per side is required; more or fewer make the whole FEN unusable. The
    // legality test and the check test look for a single king square.
    return kings[0] == 1 && kings[1] == 1;
}

// XORs one random number per feature of the position, so the order of the steps does not matter.
// The key is computed from scratch on each call, and it must follow the format exactly, or lookups
// in book files made elsewhere would find nothing.
uint64_t pg_key(const pg_position_s* pos)
{
    uint64_t key = 0;
    for (int sq = 0; sq < 64; sq++) {
        int p = pos->squares[sq];
        if (!p)
            continue;
        // Turns the piece code into the format's numbering, where black and white alternate. A
        // white king gives 2 * 5 + 1 = 11 and on e1 uses entry 64 * 11 + 4 = 708; a black pawn
        // gives 0.
        int kind = 2 * (kind_of(p) - 1) + (is_black(p) ? 0 : 1);
        key ^= polyglot_random[64 * kind + sq];
    }
    // Bit i of the rights selects the i-th castling number, so the values of the four castling
    // flags are tied to the order in the table and cannot be renumbered freely.
    int castle = castle_in_place(pos, pos->castle);
    for (int i = 0; i < 4; i++)
        if (castle & (1 << i))
            key ^= polyglot_random[PG_RANDOM_CASTLE + i];
    // En passant counts only when a pawn of the side to move stands beside the pawn that
    // made the double step.
    if (pos->ep_square >= 0) {
        // After 1. e4 the position carries e3 as its en-passant square, but with no black pawn on
        // d4 or f4 the key is the same as without it. A neighbouring pawn counts even if it is
        // pinned and could not legally capture.
        int f = file_of_sq(pos->ep_square);
        int row = pos->white_to_move ? 4 : 3;
        int own = pos->white_to_move ? PG_PAWN : (PG_PAWN | PG_BLACK);
        if ((f > 0 && pos->squares[square_at_fr(f - 1, row)] == own) ||
            (f < 7 && pos->squares[square_at_fr(f + 1, row)] == own))
            key ^= polyglot_random[PG_RANDOM_EN_PASSANT + f];
    }
    // Only White to move changes the key, so positions that differ in nothing but the side to move
    // get different keys.
    if (pos->white_to_move)
        key ^= polyglot_random[PG_RANDOM_TURN];
    return key;
}

// Plays the move in place without checking it and without keeping anything for taking it back;
// callers that need the old position work on a copy. The move should come from the generator,
// whose castle and promo fields are relied on here.
void pg_make(pg_position_s* pos, pg_move_s move)
{
    uint8_t* s = pos->squares;
    // Piece and colour are read before the squares change. The en-passant, promotion and
    // double-step tests further down still need the piece that moved, not what stands on the
    // target afterwards.
    int piece = s[move.from];
    int black = is_black(piece);
    // En passant: a pawn moving diagonally onto the empty skipped square takes the pawn
    // beside it.
    if (kind_of(piece) == PG_PAWN && move.to == pos->ep_square &&
        file_of_sq(move.from) != file_of_sq(move.to))
        s[black ? move.to + 8 : move.to - 8] = 0;
    // A promoted piece is the new kind with the mover's colour bit, since promo holds the kind
    // alone. A capture needs no step of its own: the target is simply overwritten.
    s[move.to] = (uint8_t)(move.promo ? (move.promo | black) : piece);
    s[move.from] = 0;
    if (move.castle) {
        // The king has already moved, so only the rook is left to place. row is the number of the
        // a-file square, 0 or 56: short castling takes the rook from h to f, long castling from a
        // to d.
        int row = row_of_sq(move.from) * 8;
        if (file_of_sq(move.to) == 6) {
            s[row + 5] = s[row + 7];
            s[row + 7] = 0;
        } else {
            s[row + 3] = s[row + 0];
            s[row + 0] = 0;
        }
    }
    // The chance to capture en passant lasts one move, so the old square goes before a new one is
    // set. The old value was needed above, which is why this cannot move to the start.
    pos->ep_square = -1;
    // Only a double step changes a pawn's square number by 16. The skipped square is the middle:
    // e2 to e4 is 12 to 28, giving 20, e3. It is set whether or not a pawn can capture there;
    // pg_key makes that distinction.
    if (kind_of(piece) == PG_PAWN && (move.to - move.from == 16 || move.from - move.to == 16))
        pos->ep_square = (move.from + move.to) / 2;
    // Testing the home squares after the move covers a moved king, a moved rook and a rook
    // captured in its corner alike. It has to follow the changes to the board.
    pos->castle = castle_in_place(pos, pos->castle);
    pos->white_to_move = !pos->white_to_move;
}

int pg_in_check(const pg_position_s* pos)
{
    // Looks at the king of the side to move. After pg_make this is the opponent of the side that
    // just moved, which is how pg_san finds out whether a move gives check.
    int k = king_square(pos, !pos->white_to_move);
    return k >= 0 && attacked(pos, k, pos->white_to_move);
}

// Plays each candidate on a copy and keeps it if the mover's king is not attacked afterwards.
// Pins, king steps and en-passant captures that open a line thus need no special rules. Returns
// the number of moves, 0 for mate or stalemate; the list needs room for PG_MAX_MOVES entries.
int pg_legal_moves(const pg_position_s* pos, pg_move_s* list)
{
    pg_move_s pseudo[PG_MAX_MOVES];
    int count = pseudo_moves(pos, pseudo), n = 0;
    for (int i = 0; i < count; i++) {
        pg_position_s after = *pos;
        pg_make(&after, pseudo[i]);
        // pg_make has switched the side to move in the copy, so the mover's colour is taken from
        // the original position.
        int k = king_square(&after, pos->white_to_move ? 0 : 1);
        if (k >= 0 && !attacked(&after, k, pos->white_to_move))
            list[n++] = pseudo[i];
    }
    return n;
}

// pos is the position before the move, and the move must be legal in it. The longest result is
// seven characters, as in "exd8=Q+" or "Qh4xe1#", so text needs at least 8 bytes with the
// terminating zero.
void pg_san(const pg_position_s* pos, pg_move_s move, char* text)
{
    char* t = text;
    int piece = pos->squares[move.from];
    int kind = kind_of(piece);
    // An en-passant target is empty, so a pawn that changes its file counts as capturing too.
    // Without that case the "x" and the file of the pawn would be missing.
    int capture = pos->squares[move.to] != 0 ||
                  (kind == PG_PAWN && file_of_sq(move.from) != file_of_sq(move.to));
    if (move.castle) {
        strcpy(t, file_of_sq(move.to) == 6 ? "O-O" : "O-O-O");
        t += strlen(t);
    } else {
        if (kind == PG_PAWN) {
            if (capture)
                *t++ = (char)('a' + file_of_sq(move.from));
        } else {
            *t++ = piece_letters[kind];
            // Another piece of the kind that can go to the same square: name the file, or
            // the rank when the file does not tell them apart, or both.
            pg_move_s list[PG_MAX_MOVES];
            // Rivals are taken from the legal moves, so a pinned piece that cannot really go there
            // does not force a longer name.
            int n = pg_legal_moves(pos, list);
            int rivals = 0, same_file = 0, same_rank = 0;
            for (int i = 0; i < n; i++) {
                if (list[i].to != move.to || list[i].from == move.from ||
                    pos->squares[list[i].from] != piece)
                    continue;
                rivals++;
                same_file += file_of_sq(list[i].from) == file_of_sq(move.from);
                same_rank += row_of_sq(list[i].from) == row_of_sq(move.from);
            }
            if (rivals) {
                // Rooks on a1 and a5 that can both go to a3 share the file but not the rank, so
                // the first is written "R1a3". With knights on b1 and f3 heading for d2 the file
                // is enough: "Nbd2". Both are needed when one rival shares the file and another
                // the rank.
                if (!same_file) {
                    *t++ = (char)('a' + file_of_sq(move.from));
                } else if (!same_rank) {
                    *t++ = (char)('1' + row_of_sq(move.from));
                } else {
                    *t++ = (char)('a' + file_of_sq(move.from));
                    *t++ = (char)('1' + row_of_sq(move.from));
                }
            }
        }
        if (capture)
            *t++ = 'x';
        *t++ = (char)('a' + file_of_sq(move.to));
        *t++ = (char)('1' + row_of_sq(move.to));
        if (move.promo) {
            *t++ = '=';
            *t++ = piece_letters[move.promo];
        }
    }
    // The check sign needs the position after the move, made on a copy because pos belongs to the
    // caller. With no legal reply the check is mate and gets "#" instead of "+".
    pg_position_s after = *pos;
    pg_make(&after, move);
    if (pg_in_check(&after)) {
        pg_move_s replies[PG_MAX_MOVES];
        *t++ = pg_legal_moves(&after, replies) ? '+' : '#';
    }
    *t = 0;
}

// Unpacks the 16 bits and looks for the move among the legal ones, so an entry that does not fit
// the position returns 0 and leaves *move alone. Bits 0-5 are the target's file and row, 6-11 the
// origin's and 12-14 the promotion: 796 is 28 + 256 + 512, from e2 to e4.
int pg_book_move(const pg_position_s* pos, uint16_t book_move, pg_move_s* move)
{
    int to = square_at_fr(book_move & 7, (book_move >> 3) & 7);
    int from = square_at_fr((book_move >> 6) & 7, (book_move >> 9) & 7);
    int promo = (book_move >> 12) & 7;
    // Promotion codes run from 1 for a knight to 4 for a queen; higher ones have no piece. The
    // second test drops moves without movement, among them the value 0, which would read as a1 to
    // a1.
    if (promo > 4 || from == to)
        return 0;
    // Castling is written as the king taking its own rook.
    int piece = pos->squares[from];
    // e1 to h1 becomes e1 to g1, and e1 to a1 becomes e1 to c1, the form the generator uses. An
    // own rook on the target rules out an ordinary king move, so none can be mistaken for
    // castling. An entry already written as e1 to g1 passes unchanged and matches as well.
    if (kind_of(piece) == PG_KING && file_of_sq(from) == 4 && row_of_sq(from) == row_of_sq(to) &&
        (row_of_sq(from) == 0 || row_of_sq(from) == 7) &&
        pos->squares[to] == (PG_ROOK | is_black(piece))) {
        if (file_of_sq(to) == 7)
            to = from + 2;
        else if (file_of_sq(to) == 0)
            to = from - 2;
    }
    pg_move_s list[PG_MAX_MOVES];
    int n = pg_legal_moves(pos, list);
    for (int i = 0; i < n; i++) {
        // Book codes are one lower than the piece kinds, so a queen is 4 in the file and 5 in the
        // list. The generator's entry is handed out rather than the unpacked squares, because it
        // carries the castle flag that pg_make needs.
        if (list[i].from == from && list[i].to == to && list[i].promo == (promo ? promo + 1 : 0)) {
            *move = list[i];
            return 1;
        }
    }
    return 0;
}

uint16_t pg_encode_move(const pg_position_s* pos, pg_move_s move)
{
    (void)pos;
    // The reverse of pg_book_move. Castling is turned back into the king taking its rook: from e1
    // = 4 the target is 4 + 3 = 7 on the short side and 4 - 4 = 0 on the long one.
    int to = move.to;
    if (move.castle)
        to = file_of_sq(move.to) == 6 ? move.from + 3 : move.from - 4;
    int promo = move.promo ? move.promo - 1 : 0;
    // Packs three bits per field, lowest first: target file and row, origin file and row,
    // promotion. The pawn move e7 to e8 with a queen gives 60 + 256 + 3072 + 16384 = 19772.
    return (uint16_t)(file_of_sq(to) | row_of_sq(to) << 3 | file_of_sq(move.from) << 6 |
                      row_of_sq(move.from) << 9 | promo << 12);
}

// An entry is 16 bytes, with its fields in big-endian order: key at 0, move at 8, weight at 10,
// learn at 12. They are read one by one, so neither the layout of the struct nor the machine's
// byte order matters.
void pg_decode_entry(const unsigned char* bytes, pg_entry_s* entry)
{
    entry->key = read_be(bytes, 8);
    entry->move = (uint16_t)read_be(bytes + 8, 2);
    entry->weight = (uint16_t)read_be(bytes + 10, 2);
    entry->learn = (uint32_t)read_be(bytes + 12, 4);
}

// Must keep the same offsets and widths as pg_decode_entry, so that an entry written here reads
// back unchanged.
void pg_encode_entry(const pg_entry_s* entry, unsigned char* bytes)
{
    write_be(bytes, entry->key, 8);
    write_be(bytes + 8, entry->move, 2);
    write_be(bytes + 10, entry->weight, 2);
    write_be(bytes + 12, entry->learn, 4);
}

// Checks the whole file before accepting it, so opening takes time in proportion to its size. On
// success the book owns the descriptor until pg_book_close. A book that is still open must be
// closed first, since its old descriptor is overwritten here.
int pg_book_open(const char* path, pg_book_s* book)
{
    // Set before anything can fail, so after an error the book is an empty one: pg_book_find
    // returns 0 for it and pg_book_close has nothing to close.
    book->fd = -1;
    book->entries = 0;
    int fd = open_regular_file(path, O_RDONLY, FILE_QUIET);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? PG_OPEN_NOT_FOUND
               : errno == EINVAL                   ? PG_OPEN_NOT_A_BOOK
                                                   : PG_OPEN_DENIED;
    struct stat st;
    // An empty file needs the size test of its own, because 0 is a multiple of the entry size. The
    // remainder test refuses files that end in the middle of an entry.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < PG_ENTRY_SIZE ||
        st.st_size % PG_ENTRY_SIZE != 0) {
        close(fd);
        return PG_OPEN_NOT_A_BOOK;
    }
    // The keys must ascend: a file of another kind fails this at once.
    static unsigned char chunk[PG_ENTRY_SIZE * 4096];
    uint64_t previous = 0, total = (uint64_t)st.st_size / PG_ENTRY_SIZE, seen = 0;
    // total is the size at the time of fstat. If the file has become shorter since, read returns 0
    // before the count is reached and the file is refused; this also keeps the loop from running
    // forever.
    while (seen < total) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0 || got % PG_ENTRY_SIZE != 0) {
            close(fd);
            return PG_OPEN_NOT_A_BOOK;
        }
        for (ssize_t i = 0; i < got; i += PG_ENTRY_SIZE) {
            uint64_t key = read_be(chunk + i, 8);
            // Equal keys are allowed, as a position has one entry for each of its moves. Only a
            // step down is an error, because the binary search in pg_book_find would then miss
            // entries. previous carries over from one chunk to the next.
            if (key < previous) {
                close(fd);
                return PG_OPEN_NOT_A_BOOK;
            }
            previous = key;
        }
        seen += (uint64_t)got / PG_ENTRY_SIZE;
    }
    // The descriptor now stands behind the entries just read. That does no harm, since
    // pg_book_find reads with pread at offsets of its own.
    book->fd = fd;
    book->entries = total;
    return PG_OPEN_OK;
}

// Copies the entries with this key into list, at most max of them and in file order, and returns
// how many. A closed book and an unknown position both give 0.
int pg_book_find(const pg_book_s* book, uint64_t key, pg_entry_s* list, int max)
{
    if (book->fd < 0 || !book->entries)
        return 0;
    // First entry whose key is not below the one sought.
    uint64_t low = 0, high = book->entries;
    unsigned char bytes[PG_ENTRY_SIZE];
    // With keys 5, 7, 7, 9 and 7 sought, mid is 2, then 1, then 0, and low ends at 1, the first of
    // the two. An equal key moves high, not low; otherwise the search could stop in the middle of
    // a group and lose its first moves.
    while (low < high) {
        uint64_t mid = low + (high - low) / 2;
        if (pread(book->fd, bytes, PG_ENTRY_SIZE, (off_t)(mid * PG_ENTRY_SIZE)) != PG_ENTRY_SIZE)
            return 0;
        if (read_be(bytes, 8) < key)
            low = mid + 1;
        else
            high = mid;
    }
    int n = 0;
    // Equal keys lie next to each other, so the first different one ends the group. If the sought
    // key is above the last one, low equals the number of entries and nothing is read.
    for (uint64_t i = low; i < book->entries && n < max; i++) {
        // A failed read here ends the group but keeps the entries found so far, unlike one during
        // the search, which returns 0.
        if (pread(book->fd, bytes, PG_ENTRY_SIZE, (off_t)(i * PG_ENTRY_SIZE)) != PG_ENTRY_SIZE)
            break;
        pg_entry_s entry;
        pg_decode_entry(bytes, &entry);
        if (entry.key != key)
            break;
        list[n++] = entry;
    }
    return n;
}

// Closing twice is harmless because the descriptor is set to -1. The struct must have been through
// pg_book_open or have fd set to -1: a zeroed one holds descriptor 0, which would be closed here.
void pg_book_close(pg_book_s* book)
{
    if (book->fd >= 0)
        close(book->fd);
    book->fd = -1;
    book->entries = 0;
}
