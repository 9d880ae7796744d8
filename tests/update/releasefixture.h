#pragma once

#include "manifest.h"
#include "testserver.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace twinsift::update::testing {

// The test publisher's keys, made when the test program first asks for them.
QByteArray TestSecretKey();
QByteArray TestPublicKey();

QByteArray Sha256(const QByteArray& data);
FileProof ProofOf(const QByteArray& content, bool executable = false);

// One file of a test release: its name and the content the publisher signed.
struct TestFile {
    QString name;
    QByteArray content;
};

// Publishes a release on the test server under "/update/": every file, the manifest and its
// signature. Returns the manifest text.
QByteArray Publish(TestServer& server, const QByteArray& version, const std::vector<TestFile>& files);

// The base URL of releases on the test server.
QString BaseUrl(const TestServer& server);

// A program folder in a temporary place, with helpers to put and read files.
class ProgramFolder {
public:
    ProgramFolder();
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const;
    void Put(const QString& name, const QByteArray& content) const;
    QByteArray Read(const QString& name) const;  // empty when missing
    bool Exists(const QString& name) const;
    // Every file below the folder, relative and sorted (hidden ones too).
    QStringList Files() const;

private:
    QTemporaryDir m_dir;
};

}  // namespace twinsift::update::testing
