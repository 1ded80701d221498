/*
 * Turns a controller code, type and revision into a model name. GetICName picks the family by
 * code, and the family's method appends a suffix chosen by type and revision. A combination
 * without a suffix still gives the bare model name, so callers get no error to tell it from a full
 * one.
 */
#include "device/model_names.h"

#include <cstdio>
#include <initializer_list>

#include "device/controller_codes.h"

namespace {

// The suffix at position revision of a list; none past its end or for a negative revision.
std::string pick(std::initializer_list<const char*> suffixes, int revision) {
    // With three suffixes, revision 2 gives the last and revision 3 gives none. The size is cast
    // to int to keep the comparison signed.
    if (revision < 0 || revision >= static_cast<int>(suffixes.size())) return {};
    return suffixes.begin()[revision];
}

// Models whose suffix exists only for type 1.
std::string typeOneName(const char* model, int type, int revision,
                        std::initializer_list<const char*> suffixes) {
    // The explicit empty string gives both branches the same type, so the plus joins strings.
    return model + (type == 1 ? pick(suffixes, revision) : std::string());
}

}  // namespace

std::string CICName::GetICName(uint16_t controllerCode, int type, int revision) const {
    switch (controllerCode) {
    case ControllerCodeK603: return GetNameK603(type, revision);
    case ControllerCodeK604: return GetNameK604(type, revision);
    case ControllerCodeK606: return GetNameK606(type, revision);
    case ControllerCodeK608: return GetNameK608(type, revision);
    case ControllerCodeK456: return GetNameK456(type, revision);
    default: {
        char text[8];
        // An unlisted code is shown low byte first: 0x1234 becomes "3412". Four digits and the
        // terminator fit in the eight characters.
        std::snprintf(text, sizeof text, "%02X%02X", controllerCode & 0xFF, controllerCode >> 8);
        return text;
    }
    }
}

std::string CICName::GetNameK603(int type, int revision) const {
    return typeOneName("K603", type, revision, {"EB", "FC", "FD", "FF", "FI", "FK"});
}

std::string CICName::GetNameK604(int type, int revision) const {
    return typeOneName("K604", type, revision, {"CC", "CD", "CE", "CF"});
}

// The family's printed name differs from its code's name: type 1, revision 2 gives "TXK380DC".
std::string CICName::GetNameK456(int type, int revision) const {
    return typeOneName("TXK380", type, revision, {"CA", "CB", "DC"});
}

std::string CICName::GetNameK606(int type, int revision) const {
    std::string suffix;
    switch (type) {
    case 1: suffix = pick({"CB", "CC"}, revision); break;
    case 2: suffix = pick({"CD"}, revision); break;
    case 3: suffix = pick({"CE"}, revision); break;
    // The one suffix here that ignores the revision: even a negative one gives "K606HDD".
    case 4: suffix = "HDD"; break;
    case 5: suffix = pick({"CF", "CH", "CI"}, revision); break;
    case 6: suffix = pick({"CJ"}, revision); break;
    case 7: suffix = pick({"CK"}, revision); break;
    default: break;
    }
    return "K606" + suffix;
}

// The type numbers are separate from those of GetNameK606: type 4 with revision 1 gives "K608CG"
// here, but "K606HDD" there. A new suffix must therefore be added per family, at the position
// equal to its revision.
std::string CICName::GetNameK608(int type, int revision) const {
    std::string suffix;
    switch (type) {
    case 1: suffix = pick({"BB", "CC"}, revision); break;
    case 2: suffix = pick({"CD"}, revision); break;
    case 3: suffix = pick({"CE"}, revision); break;
    case 4: suffix = pick({"CF", "CG"}, revision); break;
    default: break;
    }
    return "K608" + suffix;
}
