// A driver's settings for publishing its worksheet rows to the lab network's MQTT broker, kept in the
// profile's section of the driver's file name ("[Balance.tbb]") beside its timestamp settings:
//   Publish=1, PublishBroker=mqtt://HOST[:PORT] or mqtts://..., PublishTopic=lab/bench3/balance,
//   PublishQos=0|1|2, PublishCaFile=<PEM file, mqtts only; empty: the system's CAs>, PublishUser=<empty:
//   no login>, OutboxLimitMB=<largest size of the driver's outbox in MiB, default 1024>.
// The password is none of them: it is asked for when the window connects to the broker and held in
// memory for the window's life only.
//
// Errors: values that do not parse read as their defaults; Broker() says what is wrong with the broker,
// the topic, the user or the CA file, in a sentence that names the field.
//
// Threads: the user-interface thread.
#pragma once

#include "publish/BrokerUrl.h"

#include <QString>

#include <cstdint>
#include <optional>

class CSharedAppState;

struct PublishSettings {
    static constexpr int kDefaultOutboxLimitMb = 1024;
    static constexpr int kMaxOutboxLimitMb = 1 << 20; // 1 TiB

    bool publish = false;
    QString broker; // mqtt://HOST[:PORT] or mqtts://HOST[:PORT]
    QString topic;
    int qos = 1;
    QString caFile;
    QString user;
    int outboxLimitMb = kDefaultOutboxLimitMb;

    bool operator==(const PublishSettings&) const = default;

    static PublishSettings Load(const CSharedAppState& app, const QString& section);
    void Save(CSharedAppState& app, const QString& section) const;

    enum class Field { Broker, Topic, User, CaFile };
    // Where the rows go, made of the broker, the topic and the user; nothing (the reason in `error`, the
    // field it is about in `field`) when one of them is not valid or the CA file cannot be opened.
    std::optional<BrokerUrl> Broker(QString& error, Field* field = nullptr) const;
    std::uint64_t OutboxLimitBytes() const { return static_cast<std::uint64_t>(outboxLimitMb) << 20; }
};
