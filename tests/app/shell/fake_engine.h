#pragma once
// An engine for the module's code under test: records channel calls (never answers them) and keeps the
// root view it is given, in a hidden view of its own.

#include "engine/binding.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class FakeEngine : public engine::EngineApi {
public:
    FakeEngine() { engine::Binding::install(this); }
    ~FakeEngine() override {
        engine::Binding::install(nullptr);
        delete root.data();
    }

    struct Call {
        QString channel;
        engine::MethodCall call;
    };
    std::vector<Call> calls;
    std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
    QPointer<QWidget> root;
    int runAppCalls = 0;

    QStringList entrypointArguments() const override { return {}; }
    QString assetsPath() const override { return {}; }
    void invokeMethod(const QString& channel, const engine::MethodCall& call, engine::ReplyCallback) override {
        calls.push_back({channel, call});
    }
    void runApp(QWidget* r) override {
        ++runAppCalls;
        root = r;
    }
    QWidget* rootParent() const override { return view.get(); }
    void scheduleFrame() override {}
    void addNextFrameCallback(std::function<void()>) override {}
};
