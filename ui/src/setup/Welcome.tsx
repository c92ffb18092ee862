import { Button } from "../components/Button";
import { ErrorLine } from "../components/ErrorLine";
import { Mark } from "../components/Mark";
import { Note } from "../components/Note";
import { Screen } from "../components/Screen";
import { Title } from "../components/Title";

interface WelcomeProps {
  signingIn: boolean;
  failure: unknown;
  onSignIn: () => void;
  onEnterAddress: () => void;
}

export function Welcome({ signingIn, failure, onSignIn, onEnterAddress }: WelcomeProps) {
  return (
    <Screen>
      <Mark />
      <Title title="Welcome to Zub" />
      <Note>Sign in with your Zub account. This app then finds your Zub and checks that it is yours.</Note>
      <Button busy={signingIn} onClick={onSignIn}>
        Sign in with your Zub account
      </Button>
      <Button variant="quiet" disabled={signingIn} onClick={onEnterAddress}>
        Enter Zub's address instead
      </Button>
      <ErrorLine error={failure} />
    </Screen>
  );
}
