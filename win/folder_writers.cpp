#include "win/folder_writers.h"

namespace {

// A SID with room for six parts, laid out as SID is: S-1-5-32-544
// (Administrators), S-1-5-18 (SYSTEM), S-1-3-0 (CREATOR OWNER), NT
// SERVICE\TrustedInstaller and S-1-1-0 (Everyone).
struct StaticSid {
    BYTE revision;
    BYTE count;
    SID_IDENTIFIER_AUTHORITY authority;
    DWORD parts[6];
};

StaticSid administrators = {
    SID_REVISION, 2, SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};
StaticSid local_system = {SID_REVISION, 1, SECURITY_NT_AUTHORITY, {SECURITY_LOCAL_SYSTEM_RID}};
StaticSid creator_owner = {
    SID_REVISION, 1, SECURITY_CREATOR_SID_AUTHORITY, {SECURITY_CREATOR_OWNER_RID}};
StaticSid trusted_installer = {
    SID_REVISION,
    6,
    SECURITY_NT_AUTHORITY,
    {SECURITY_SERVICE_ID_BASE_RID, 956008885, 3418522649, 1831038044, 1853292631, 2271478464}};
StaticSid everyone = {SID_REVISION, 1, SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID}};

bool same_sid(PSID a, PSID b) {
    return a && b && IsValidSid(a) && IsValidSid(b) && EqualSid(a, b);
}

bool is_trusted(PSID sid, PSID owner, PSID service_account) {
    return same_sid(sid, &administrators) || same_sid(sid, &local_system) ||
           same_sid(sid, &creator_owner) || same_sid(sid, &trusted_installer) ||
           same_sid(sid, owner) || same_sid(sid, service_account);
}

// The trustee of an allow or deny entry; null for the other kinds.
PSID ace_sid(const ACE_HEADER* header, ACCESS_MASK* mask) {
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE: {
        // The four share one layout up to the SID.
        const ACCESS_ALLOWED_ACE* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        *mask = ace->Mask;
        return (PSID)&ace->SidStart;
    }
    default:
        return nullptr;
    }
}

bool is_deny(const ACE_HEADER* header) {
    return header->AceType == ACCESS_DENIED_ACE_TYPE ||
           header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE;
}

// The write rights that deny entries before entry `index` refuse to `sid`.
ACCESS_MASK denied_before(PACL acl, DWORD index, PSID sid) {
    ACCESS_MASK denied = 0;
    for (DWORD i = 0; i < index; i++) {
        void* entry = nullptr;
        if (!GetAce(acl, i, &entry)) continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        ACCESS_MASK mask = 0;
        PSID trustee = ace_sid(header, &mask);
        if (trustee && is_deny(header) && same_sid(trustee, sid)) denied |= mask;
    }
    // A generic right stands for the specific ones of a file or folder.
    if (denied & (GENERIC_WRITE | GENERIC_ALL)) denied |= FOLDER_WRITE_RIGHTS;
    return denied;
}

} // namespace

FolderWriters other_folder_writers(PSECURITY_DESCRIPTOR descriptor, PSID service_account) {
    FolderWriters writers = {};
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present || !acl) {
        writers.sids[writers.count++] = &everyone;
        return writers;
    }
    PSID owner = nullptr;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)) owner = nullptr;

    for (DWORD i = 0; i < acl->AceCount; i++) {
        void* entry = nullptr;
        if (!GetAce(acl, i, &entry)) continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        ACCESS_MASK mask = 0;
        PSID sid = ace_sid(header, &mask);
        if (!sid || is_deny(header) || !IsValidSid(sid)) continue;
        if (!(mask & FOLDER_WRITE_RIGHTS) || is_trusted(sid, owner, service_account)) continue;
        if (!(mask & FOLDER_WRITE_RIGHTS & ~denied_before(acl, i, sid))) continue;
        bool known = false;
        for (int k = 0; k < writers.count; k++)
            known = known || same_sid(writers.sids[k], sid);
        if (!known && writers.count < FOLDER_WRITERS_CAPACITY) writers.sids[writers.count++] = sid;
    }
    return writers;
}
