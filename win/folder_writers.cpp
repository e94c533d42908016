#include "win/folder_writers.h"

namespace {

// A SID with room for six parts, laid out as SID is.
struct StaticSid {
    BYTE revision;
    BYTE count;
    SID_IDENTIFIER_AUTHORITY authority;
    DWORD parts[6];
};

StaticSid administrators = {
    SID_REVISION, 2, SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};
StaticSid users = {
    SID_REVISION, 2, SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}};
StaticSid local_system = {SID_REVISION, 1, SECURITY_NT_AUTHORITY, {SECURITY_LOCAL_SYSTEM_RID}};
StaticSid authenticated_users = {
    SID_REVISION, 1, SECURITY_NT_AUTHORITY, {SECURITY_AUTHENTICATED_USER_RID}};
StaticSid interactive = {SID_REVISION, 1, SECURITY_NT_AUTHORITY, {SECURITY_INTERACTIVE_RID}};
StaticSid creator_owner = {
    SID_REVISION, 1, SECURITY_CREATOR_SID_AUTHORITY, {SECURITY_CREATOR_OWNER_RID}};
StaticSid creator_group = {
    SID_REVISION, 1, SECURITY_CREATOR_SID_AUTHORITY, {SECURITY_CREATOR_GROUP_RID}};
StaticSid owner_rights = {
    SID_REVISION, 1, SECURITY_CREATOR_SID_AUTHORITY, {SECURITY_CREATOR_OWNER_RIGHTS_RID}};
StaticSid trusted_installer = {
    SID_REVISION,
    6,
    SECURITY_NT_AUTHORITY,
    {SECURITY_SERVICE_ID_BASE_RID, 956008885, 3418522649, 1831038044, 1853292631, 2271478464}};
StaticSid everyone = {SID_REVISION, 1, SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID}};

// Where an entry takes effect: on the folder, on what is made in it, and on
// what is made deeper down (an entry marked no-propagate stops at its
// children). Deeper levels repeat these.
enum class Target { folder, child_file, child_folder, deeper_file, deeper_folder };
constexpr Target CONTENT_TARGETS[] = {Target::folder, Target::child_file, Target::child_folder,
                                      Target::deeper_file, Target::deeper_folder};

struct Judged {
    PACL acl;
    PSID owner;
    bool owner_rights_entry; // an OWNER RIGHTS entry takes effect on the folder
    const PSID* trusted;
    int trusted_count;
};

bool same_sid(PSID a, PSID b) {
    return a && b && IsValidSid(a) && IsValidSid(b) && EqualSid(a, b);
}

bool is_trusted(const Judged& judged, PSID sid) {
    if (same_sid(sid, &administrators) || same_sid(sid, &local_system) ||
        same_sid(sid, &trusted_installer))
        return true;
    for (int i = 0; i < judged.trusted_count; i++) {
        if (same_sid(sid, judged.trusted[i])) return true;
    }
    return false;
}

// Placeholders that stand for whoever owns or made an object, never an
// account of their own.
bool is_placeholder(PSID sid) {
    return same_sid(sid, &creator_owner) || same_sid(sid, &creator_group) ||
           same_sid(sid, &owner_rights);
}

// A local or domain account (S-1-5-21-...), or a group of such users: every
// one of them has Authenticated Users in its token.
bool is_user_or_users(PSID sid) {
    if (same_sid(sid, &users) || same_sid(sid, &interactive) || same_sid(sid, &authenticated_users))
        return true;
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
    return memcmp(authority, &nt, sizeof nt) == 0 && *GetSidSubAuthorityCount(sid) >= 1 &&
           *GetSidSubAuthority(sid, 0) == SECURITY_NT_NON_UNIQUE;
}

// The trustee, flags and rights of an allow or deny entry; null for the
// other kinds. A conditional (callback) entry may or may not apply: its
// allow counts, its deny does not.
PSID entry_of(const ACE_HEADER* header, ACCESS_MASK* mask, bool* deny) {
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
        *deny = false;
        break;
    case ACCESS_DENIED_ACE_TYPE:
        *deny = true;
        break;
    default:
        return nullptr;
    }
    // The three share one layout up to the SID.
    const ACCESS_ALLOWED_ACE* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
    *mask = ace->Mask;
    PSID sid = (PSID)&ace->SidStart;
    return IsValidSid(sid) ? sid : nullptr;
}

bool takes_effect(BYTE flags, Target target) {
    bool object = flags & OBJECT_INHERIT_ACE;
    bool container = flags & CONTAINER_INHERIT_ACE;
    bool propagates = !(flags & NO_PROPAGATE_INHERIT_ACE);
    switch (target) {
    case Target::folder:
        return !(flags & INHERIT_ONLY_ACE);
    case Target::child_file:
        return object;
    case Target::child_folder:
        return container;
    case Target::deeper_file:
        return object && propagates;
    case Target::deeper_folder:
        return container && propagates;
    }
    return false;
}

// An entry's generic rights are the file rights they stand for.
ACCESS_MASK file_rights(ACCESS_MASK mask) {
    ACCESS_MASK rights = mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (mask & GENERIC_READ) rights |= FILE_GENERIC_READ;
    if (mask & GENERIC_WRITE) rights |= FILE_GENERIC_WRITE;
    if (mask & GENERIC_EXECUTE) rights |= FILE_GENERIC_EXECUTE;
    if (mask & GENERIC_ALL) rights |= FILE_ALL_ACCESS;
    return rights;
}

// Whether an entry for `trustee` is one for `account`. A deny also counts
// when it surely reaches everyone the account stands for; an allow to a
// group the account is in is that group's and names the group itself.
bool names(PSID trustee, PSID account, bool as_owner, bool deny) {
    if (same_sid(trustee, account)) return true;
    if (as_owner && same_sid(trustee, &owner_rights)) return true;
    if (!deny) return false;
    if (same_sid(trustee, &everyone)) return true;
    return same_sid(trustee, &authenticated_users) && is_user_or_users(account);
}

// The rights of `rights` that `account` has on the target.
ACCESS_MASK granted(const Judged& judged, PSID account, Target target, ACCESS_MASK rights) {
    // The owner's rights hold for the folder; what is made in it has the
    // owner who made it, and who can make something counts already.
    bool as_owner = target == Target::folder && same_sid(account, judged.owner);
    ACCESS_MASK decided = 0;
    ACCESS_MASK allowed = 0;
    if (as_owner && !judged.owner_rights_entry) {
        allowed = decided = READ_CONTROL | WRITE_DAC;
    }
    for (DWORD i = 0; i < judged.acl->AceCount; i++) {
        void* entry = nullptr;
        if (!GetAce(judged.acl, i, &entry)) continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        ACCESS_MASK mask = 0;
        bool deny = false;
        PSID trustee = entry_of(header, &mask, &deny);
        if (!trustee || !takes_effect(header->AceFlags, target) ||
            !names(trustee, account, as_owner, deny))
            continue;
        ACCESS_MASK now = file_rights(mask) & rights & ~decided;
        decided |= now;
        if (!deny) allowed |= now;
    }
    return allowed & rights;
}

bool may_write(const Judged& judged, PSID account, FolderRole role) {
    if (role == FolderRole::parent)
        return granted(judged, account, Target::folder, PARENT_WRITE_RIGHTS) != 0;
    for (Target target : CONTENT_TARGETS) {
        if (granted(judged, account, target, FOLDER_WRITE_RIGHTS)) return true;
    }
    return false;
}

void add_writer(FolderWriters* writers, PSID sid) {
    for (int k = 0; k < writers->count; k++) {
        if (same_sid(writers->sids[k], sid)) return;
    }
    if (writers->count < FOLDER_WRITERS_CAPACITY) writers->sids[writers->count++] = sid;
}

bool has_owner_rights_entry(PACL acl) {
    for (DWORD i = 0; i < acl->AceCount; i++) {
        void* entry = nullptr;
        if (!GetAce(acl, i, &entry)) continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        ACCESS_MASK mask = 0;
        bool deny = false;
        PSID trustee = entry_of(header, &mask, &deny);
        if (trustee && takes_effect(header->AceFlags, Target::folder) &&
            same_sid(trustee, &owner_rights))
            return true;
    }
    return false;
}

} // namespace

FolderWriters other_folder_writers(PSECURITY_DESCRIPTOR descriptor, FolderRole role,
                                   const PSID* trusted, int trusted_count) {
    FolderWriters writers = {};
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present || !acl) {
        writers.sids[writers.count++] = &everyone;
        return writers;
    }
    PSID owner = nullptr;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        (owner && !IsValidSid(owner)))
        owner = nullptr;
    Judged judged = {acl, owner, has_owner_rights_entry(acl), trusted, trusted_count};

    for (DWORD i = 0; i < acl->AceCount; i++) {
        void* entry = nullptr;
        if (!GetAce(acl, i, &entry)) continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        ACCESS_MASK mask = 0;
        bool deny = false;
        PSID sid = entry_of(header, &mask, &deny);
        if (!sid || deny || is_placeholder(sid) || is_trusted(judged, sid)) continue;
        if (may_write(judged, sid, role)) add_writer(&writers, sid);
    }
    if (owner && !is_placeholder(owner) && !is_trusted(judged, owner) &&
        may_write(judged, owner, role))
        add_writer(&writers, owner);
    return writers;
}
