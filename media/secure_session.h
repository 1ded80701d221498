// The secure session with a drive (commands FF 80 to FF 8B): the drive proves that it holds the
// private key of the public key it reports, the host proves the same for its own key pair, and
// both exchange random values from which a 16-byte session key is derived.
#pragma once

#include <cstdint>

#include "platform/sync/sync.h"

// fixed 1 uses the fixed host key of the settings and the fixed test message as challenge;
// otherwise a fresh host key is made inside the lock. Type 2, 3 and 4 also set and check the
// type and b bytes. 0 with the key in keyOut, or the number of the step that failed:
// 1 no key buffer; 2 no host key; 3 no device random; 5-8 host-key self-test; 128-136 the
// exchange (129 also for a device key that cannot be one); 138, 139 the type steps.
int OpenSecureSession(uint8_t letter, uint8_t fixed, uint8_t* keyOut, uint8_t type, uint8_t b,
                      plat::RecursiveLock* lock);
// FF 89: 0, or 137 when it failed.
int CloseSecureSession(uint8_t letter);

// The fixed host key of fixed-mode sessions, from the settings HostKeyModulus and
// HostKeyPrivateExponent (hexadecimal) and HostKeyPublicExponent (decimal, default 65537):
// 64 bytes each, little-endian. False when the modulus or private exponent is not set or any
// value is no number of at most 512 bits.
bool FixedHostKey(uint8_t* n, uint8_t* e, uint8_t* d);
// The public exponent requested for every generated key (HostKeyPublicExponent), 64 bytes
// little-endian; false when the setting is no number.
bool HostPublicExponent(uint8_t* e);
