#pragma once
// MD5 digest (RFC 1321) of a zero-terminated text, as 32 lower-case hex
// digits. Used to derive thumbnail cache names: digest text + ".bmp".

class CMD5 {
public:
    CMD5();
    explicit CMD5(const char* text);
    virtual ~CMD5();

    // The digest text, or null when nothing was digested. Lives as long as
    // the object.
    const char* GetDigestText() const { return m_ready ? m_digestText : nullptr; }
    const unsigned char* GetDigest() const { return m_ready ? m_digest : nullptr; }

    // Digest of arbitrary bytes (the text constructor digests strlen bytes).
    void Digest(const void* data, unsigned long length);

private:
    bool m_ready;
    unsigned char m_digest[16];
    char m_digestText[33];
    const char* m_input;
};
